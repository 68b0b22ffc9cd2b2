// The text of a profile (INI) file, as profile_text.h says.
#include "platform/core/profile_text.h"

#include <cstring>

#include "platform/core/names.h"

namespace plat {
namespace ini {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool sameName(std::string_view a, std::string_view b) { return sameNameIgnoringCase(a, b); }

namespace {

const char kBom[] = "\xEF\xBB\xBF";

std::string_view textOf(const Document& doc, const Line& line) {
    return std::string_view(doc.text).substr(line.begin, line.end - line.begin);
}

std::string_view nameOf(const Document& doc, const Line& line) {
    return std::string_view(doc.text).substr(line.nameBegin, line.nameEnd - line.nameBegin);
}

// Narrows [begin, end) of the document's text to what lies between blanks.
void trimRange(const std::string& text, size_t* begin, size_t* end) {
    while (*begin < *end && isBlank(text[*begin])) ++*begin;
    while (*end > *begin && isBlank(text[*end - 1])) --*end;
}

// What the text at [begin, end) of doc.text is.
Line classify(const Document& doc, size_t begin, size_t end, Ending ending) {
    Line line;
    line.begin = begin;
    line.end = end;
    line.ending = ending;
    const std::string& text = doc.text;
    size_t bodyBegin = begin, bodyEnd = end;
    trimRange(text, &bodyBegin, &bodyEnd);
    if (bodyBegin == bodyEnd || text[bodyBegin] == ';') return line;
    const char* body = text.data() + bodyBegin;
    const size_t bodySize = bodyEnd - bodyBegin;
    if (body[0] == '[') {
        const void* close = std::memchr(body, ']', bodySize);
        if (!close) {
            // Keys under "[name" without "]" belong to no section we can name.
            line.kind = LineKind::BrokenHeader;
        } else {
            line.kind = LineKind::Header;
            line.nameBegin = bodyBegin + 1;
            line.nameEnd = static_cast<size_t>(static_cast<const char*>(close) - text.data());
            trimRange(text, &line.nameBegin, &line.nameEnd);
        }
        return line;
    }
    line.kind = LineKind::Other;
    const void* equals = std::memchr(body, '=', bodySize);
    if (!equals) return line;
    size_t keyEnd = static_cast<size_t>(static_cast<const char*>(equals) - text.data());
    size_t keyBegin = bodyBegin;
    trimRange(text, &keyBegin, &keyEnd);
    if (keyBegin == keyEnd) return line;
    line.kind = LineKind::Entry;
    line.nameBegin = keyBegin;
    line.nameEnd = keyEnd;
    return line;
}

}  // namespace

// An entry's value, between the first '=' and the end, without blanks.
std::string valueOf(const Document& doc, const Line& entry) {
    size_t begin = doc.text.find('=', entry.nameEnd) + 1, end = entry.end;
    trimRange(doc.text, &begin, &end);
    return doc.text.substr(begin, end - begin);
}

namespace {

// A line of our own, kept at the end of the document's text.
Line addedLine(Document& doc, const std::string& text, Ending ending) {
    const size_t begin = doc.text.size();
    doc.text += text;
    return classify(doc, begin, doc.text.size(), ending);
}

}  // namespace

Document parse(std::string bytes) {
    Document doc;
    doc.text = std::move(bytes);
    const std::string& text = doc.text;
    size_t pos = 0;
    if (text.compare(0, 3, kBom) == 0) {
        doc.bom = true;
        pos = 3;
    }
    bool styleDecided = false;
    while (pos < text.size()) {
        if (text[pos] == '\n' && !doc.lines.empty() && doc.lines.back().kind == LineKind::Filler) {
            // Empty lines after a run of them, the whole stretch at once.
            size_t next = pos;
            while (next < text.size() && text[next] == '\n') ++next;
            doc.lines.back().end = next - 1;
            doc.lines.back().ending = Ending::Lf;
            pos = next;
            continue;
        }
        const void* newline = std::memchr(text.data() + pos, '\n', text.size() - pos);
        const bool terminated = newline != nullptr;
        const size_t end =
            terminated ? static_cast<size_t>(static_cast<const char*>(newline) - text.data())
                       : text.size();
        size_t textEnd = end;
        const bool crlf = terminated && textEnd > pos && text[textEnd - 1] == '\r';
        if (crlf) --textEnd;
        const Ending ending = !terminated ? Ending::Missing : crlf ? Ending::CrLf : Ending::Lf;
        // The first line end sets the style of the lines we add.
        if (terminated && !styleDecided) {
            doc.style = ending;
            styleDecided = true;
        }
        const Line line = classify(doc, pos, textEnd, ending);
        if (line.kind == LineKind::Filler && !doc.lines.empty() &&
            doc.lines.back().kind == LineKind::Filler) {
            // One more line of the run before it, whose ending it now holds.
            doc.lines.back().end = textEnd;
            doc.lines.back().ending = ending;
        } else {
            doc.lines.push_back(line);
        }
        pos = terminated ? end + 1 : end;
    }
    return doc;
}

std::string render(const Document& doc) {
    size_t size = doc.bom ? 3 : 0;
    for (const Line& line : doc.lines) size += line.end - line.begin + 2;
    std::string out;
    out.reserve(size);
    if (doc.bom) out += kBom;
    for (const Line& line : doc.lines) {
        out.append(doc.text, line.begin, line.end - line.begin);
        // Each line keeps its own ending; ours and a last line without one
        // get the file's style.
        const Ending ending = line.ending == Ending::Missing ? doc.style : line.ending;
        out += ending == Ending::CrLf ? "\r\n" : "\n";
    }
    return out;
}

namespace {

// Whether the last of the lines a Line stands for is blank.
bool endsBlank(const Document& doc, const Line& line) {
    const std::string_view text = textOf(doc, line);
    const size_t newline = text.rfind('\n');
    const std::string_view last =
        newline == std::string_view::npos ? text : text.substr(newline + 1);
    for (char c : last)
        if (!isBlank(c)) return false;
    return true;
}

bool opensSection(const Line& line) {
    return line.kind == LineKind::Header || line.kind == LineKind::BrokenHeader;
}

bool isHeaderOf(const Document& doc, const Line& line, const std::string& section) {
    return line.kind == LineKind::Header && sameName(nameOf(doc, line), section);
}

// Index one past the last line of the section whose header is at `header`.
size_t sectionEnd(const Document& doc, size_t header) {
    size_t i = header + 1;
    while (i < doc.lines.size() && !opensSection(doc.lines[i])) ++i;
    return i;
}

}  // namespace

// The first entry for the key in any section of that name, in file order;
// doc.lines.size() when there is none.
size_t findEntry(const Document& doc, const std::string& section, const std::string& key) {
    bool inSection = false;
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        const Line& line = doc.lines[i];
        if (opensSection(line)) inSection = isHeaderOf(doc, line, section);
        else if (inSection && line.kind == LineKind::Entry && sameName(nameOf(doc, line), key))
            return i;
    }
    return doc.lines.size();
}

void apply(Document& doc, const PendingWrite& write) {
    std::vector<Line>& lines = doc.lines;
    if (write.wholeSection || write.remove) {
        // Kept lines move down in place.
        size_t kept = 0;
        for (size_t i = 0; i < lines.size();) {
            if (!isHeaderOf(doc, lines[i], write.section)) {
                lines[kept++] = lines[i++];
                continue;
            }
            const size_t end = sectionEnd(doc, i);
            if (!write.wholeSection) {
                lines[kept++] = lines[i];
                for (size_t j = i + 1; j < end; ++j)
                    if (!(lines[j].kind == LineKind::Entry &&
                          sameName(nameOf(doc, lines[j]), write.key)))
                        lines[kept++] = lines[j];
            }
            i = end;
        }
        lines.resize(kept);
        return;
    }

    const size_t entry = findEntry(doc, write.section, write.key);
    if (entry < lines.size()) {
        const Line old = lines[entry];
        lines[entry] =
            addedLine(doc, std::string(nameOf(doc, old)) + "=" + write.value, old.ending);
        return;
    }
    const Line added = addedLine(doc, write.key + "=" + write.value, Ending::Missing);
    size_t header = 0;
    while (header < lines.size() && !isHeaderOf(doc, lines[header], write.section)) ++header;
    if (header == lines.size()) {
        // A blank line before a new section keeps the file readable.
        if (!lines.empty() && !endsBlank(doc, lines.back()))
            lines.push_back(addedLine(doc, "", Ending::Missing));
        lines.push_back(addedLine(doc, "[" + write.section + "]", Ending::Missing));
        lines.push_back(added);
        return;
    }
    // After the section's last line that is neither blank nor a comment, so
    // the blank lines and comments leading into the next section stay there.
    const size_t end = sectionEnd(doc, header);
    size_t at = header + 1;
    for (size_t i = header + 1; i < end; ++i)
        if (lines[i].kind != LineKind::Filler) at = i + 1;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), added);
}

// Optional blanks, optional sign, decimal digits up to the first other
// character; beyond 32 bits the value saturates.
bool parseInteger(const std::string& text, int32_t* result) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t magnitude = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit) magnitude = limit;
    }
    if (!digits) return false;
    *result = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

}  // namespace ini
}  // namespace plat
