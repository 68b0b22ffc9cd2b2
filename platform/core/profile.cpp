// Private profile (INI) files. Reads go to the disk each time, seen through
// the writes still owed, but between BeginProfileReads() and
// EndProfileReads() they share one reading of the file; writes wait in
// memory until the null flush (or the process's exit) and then replace the
// file whole, through a temporary file and a rename, so a crash leaves the
// old file or the new one. The first use of a file in a run removes the
// temporary files that crashed saves left beside it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/internal.h"
#include "platform/core/test_hooks.h"
#include "platform/core/names.h"
#include "platform/kernel.h"

namespace plat {
namespace {

// ---- Text helpers ---------------------------------------------------------

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool sameName(std::string_view a, std::string_view b) { return sameNameIgnoringCase(a, b); }

// ---- The file as lines ------------------------------------------------------
//
// A Document keeps the file's bytes and, for each line, where its text lies
// in them, so a large file costs a few words a line, not strings of its own.
// Blank lines and comments that stand together are one Line: nothing reads
// them, and a file of a million blank lines is then a single Line.

// Filler: blank lines and comments; Other: a line the reader cannot use.
enum class LineKind { Filler, Other, Header, BrokenHeader, Entry };
// Missing: a last line without one, or a line we add; either gets the
// document's style.
enum class Ending : unsigned char { Missing, Lf, CrLf };

struct Line {
    size_t begin = 0, end = 0;           // the text in Document::text, without its ending
    size_t nameBegin = 0, nameEnd = 0;   // a header's section name, an entry's key
    LineKind kind = LineKind::Filler;
    Ending ending = Ending::Missing;
};

struct Document {
    bool bom = false;
    Ending style = Ending::Lf;   // of the lines we add: the first line end's
    std::string text;            // the file's bytes, then the lines the writes made
    std::vector<Line> lines;
};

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

// An entry's value, between the first '=' and the end, without blanks.
std::string valueOf(const Document& doc, const Line& entry) {
    size_t begin = doc.text.find('=', entry.nameEnd) + 1, end = entry.end;
    trimRange(doc.text, &begin, &end);
    return doc.text.substr(begin, end - begin);
}

// A line of our own, kept at the end of the document's text.
Line addedLine(Document& doc, const std::string& text, Ending ending) {
    const size_t begin = doc.text.size();
    doc.text += text;
    return classify(doc, begin, doc.text.size(), ending);
}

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

// Whether the last of the lines a Line stands for is blank.
bool endsBlank(const Document& doc, const Line& line) {
    const std::string_view text = textOf(doc, line);
    const size_t newline = text.rfind('\n');
    const std::string_view last = newline == std::string_view::npos ? text : text.substr(newline + 1);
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

// The first entry for the key in any section of that name, in file order;
// doc.lines.size() when there is none.
size_t findEntry(const Document& doc, const std::string& section, const std::string& key) {
    bool inSection = false;
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        const Line& line = doc.lines[i];
        if (opensSection(line))
            inSection = isHeaderOf(doc, line, section);
        else if (inSection && line.kind == LineKind::Entry && sameName(nameOf(doc, line), key))
            return i;
    }
    return doc.lines.size();
}

// ---- Writes owed ------------------------------------------------------------

struct PendingWrite {
    std::string section;
    bool wholeSection = false;   // key null: remove the section
    std::string key;
    bool remove = false;         // value null: remove the key
    std::string value;
};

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
        lines[entry] = addedLine(doc, std::string(nameOf(doc, old)) + "=" + write.value, old.ending);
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

enum class ReadResult { Ok, Missing, Failed };

// One reading of a file, shared by the reads between BeginProfileReads()
// and EndProfileReads().
struct Reading {
    ReadResult result = ReadResult::Missing;
    int error = 0;   // why it Failed
    Document doc;
};

struct Profile {
    std::map<std::string, std::vector<PendingWrite>> pending;   // by file name
    std::set<std::string> swept;   // files whose leftovers this run has looked for
    // Files whose reads are held, by name; null until the next read takes
    // a reading (at the beginning, and again after a flush of the file).
    std::map<std::string, std::unique_ptr<Reading>> held;
    std::function<bool(plat_test::FlushStep)> stepHook;
    std::function<void(const std::string&)> readHook;
    bool exitFlushRegistered = false;
};

Profile& profile() {
    static Profile p;
    return p;
}

// ---- Disk -------------------------------------------------------------------

// A failure with its reason in errno, for the caller to tell.
bool failWith(int error) {
    errno = error;
    return false;
}

// Only a plain file holds settings: EISDIR or EINVAL for anything else.
int plainFileError(const struct stat& info) {
    return S_ISREG(info.st_mode) ? 0 : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
}

// Failed leaves the reason in errno.
ReadResult readFile(const std::string& path, std::string* bytes) {
    bytes->clear();
    if (profile().readHook) profile().readHook(path);
    // Looked at first, so no device (a link to /dev/full, say) is opened;
    // a FIFO put there in between cannot stall us either, being opened
    // without waiting for a writer.
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    if (plainFileError(info) != 0) {
        failWith(plainFileError(info));
        return ReadResult::Failed;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    const bool known = fstat(fd, &info) == 0;
    if (!known || plainFileError(info) != 0) {
        const int error = !known ? errno : plainFileError(info);
        close(fd);
        failWith(error);
        return ReadResult::Failed;
    }
    bytes->reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            close(fd);
            failWith(error);
            return ReadResult::Failed;
        }
        if (got == 0) break;
        bytes->append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return ReadResult::Ok;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whom a link may be followed for: its owner, or the owner of the folder
// it stands in. The kernel asks this only in shared sticky folders such as
// /tmp; a folder that others may write without the sticky bit, or one of a
// group, lets another user plant a link just the same, so it is asked of
// every link we follow.
bool mayFollow(const std::string& folder, const struct stat& linkInfo) {
    if (linkInfo.st_uid == geteuid()) return true;
    struct stat info;
    return stat(folder.c_str(), &info) == 0 && linkInfo.st_uid == info.st_uid;
}

// The names of a path's parts, pushed so that the first one is on top.
void pushParts(const std::string& path, std::vector<std::string>* parts) {
    std::vector<std::string> found;
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        if (end > begin) found.push_back(path.substr(begin, end - begin));
        begin = end + 1;
    }
    parts->insert(parts->end(), found.rbegin(), found.rend());
}

// Where a save goes. A settings file that is a symbolic link (a managed
// dotfile) is written at the file the link names, so the link survives.
// The path is walked a part at a time and each link on it, a folder's or
// the file's, is followed by hand, so that a link to a file not made yet
// still leads to it and every link meets mayFollow(). The target has no
// links left in it. False, with errno, when the links loop, may not be
// followed, or a folder on the way is missing.
bool writeTarget(const std::string& path, std::string* target) {
    std::vector<std::string> parts;
    if (path.empty()) return failWith(ENOENT);
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return false;
        pushParts(cwd, &parts);
        std::vector<std::string> rest;
        pushParts(path, &rest);
        parts.insert(parts.begin(), rest.begin(), rest.end());
    } else {
        pushParts(path, &parts);
    }
    std::string done;   // walked so far, with no link in it; "" is the root
    int links = 0;
    while (!parts.empty()) {
        const std::string name = parts.back();
        parts.pop_back();
        if (name == ".") continue;
        if (name == "..") {
            done.erase(done.empty() ? 0 : done.rfind('/'));
            continue;
        }
        const std::string next = done + "/" + name;
        struct stat info;
        if (lstat(next.c_str(), &info) != 0) {
            // The file not there yet: the save makes it, if its folder exists.
            if (errno != ENOENT || !parts.empty()) return false;
            done = next;
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            if (!parts.empty() && !S_ISDIR(info.st_mode)) return failWith(ENOTDIR);
            done = next;
            continue;
        }
        // As many links as the kernel follows in one path.
        if (++links > 40) return failWith(ELOOP);
        if (!mayFollow(done.empty() ? "/" : done, info)) return failWith(EACCES);
        std::string text(256, '\0');
        for (;;) {
            const ssize_t got = readlink(next.c_str(), &text[0], text.size());
            if (got < 0) return false;
            if (static_cast<size_t>(got) < text.size()) {
                text.resize(static_cast<size_t>(got));
                break;
            }
            text.resize(text.size() * 2);
        }
        if (text.empty()) return failWith(ENOENT);
        // A relative link names a file beside the link, wherever we run.
        if (text[0] == '/') done.clear();
        pushParts(text, &parts);
    }
    *target = done.empty() ? "/" : done;
    return true;
}

// ---- Temporary files ----------------------------------------------------------
//
// A save writes "<file>.tmp<pid>-<n>" beside the file and renames it over
// the file. It holds a lock on the temporary file until then, and the lock
// dies with the process. So an unlocked temporary file is one whose save
// was cut short, whatever has become of its process id since, on this
// machine or on another that shares the folder.

std::string tempPath(const std::string& path, int attempt) {
    return path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
}

bool isDigits(const std::string& text, size_t begin, size_t end) {
    if (begin >= end) return false;
    for (size_t i = begin; i < end; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Exactly our own pattern for the file named `base`, and nothing like it.
bool isTempName(const std::string& name, const std::string& base) {
    const std::string prefix = base + ".tmp";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    const size_t dash = name.find('-', prefix.size());
    return dash != std::string::npos && isDigits(name, prefix.size(), dash) &&
           isDigits(name, dash + 1, name.size());
}

// Removes the temporary files named after `path` in its folder that no
// running save holds. Only our own user's plain files are taken.
void removeLeftoversOf(const std::string& path) {
    const std::string base = nameOf(path);
    DIR* folder = opendir(folderOf(path).c_str());
    if (!folder) return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder))
        if (isTempName(entry->d_name, base)) names.push_back(entry->d_name);
    const int at = dirfd(folder);
    for (const std::string& name : names) {
        struct stat named, opened;
        // Looked at before it is opened, so no device or FIFO is ever opened.
        if (fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode) || named.st_uid != geteuid())
            continue;
        // Open for writing where we may, as locks on network file systems need.
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = openat(at, name.c_str(), O_RDWR | flags);
        if (fd < 0) fd = openat(at, name.c_str(), O_RDONLY | flags);
        if (fd < 0) continue;
        // Held by a running save, or locks do not work here: left alone.
        if (fstat(fd, &opened) == 0 && sameFile(named, opened) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(named, opened))
            unlinkat(at, name.c_str(), 0);
        close(fd);
    }
    closedir(folder);
}

// Once a run, at the first use of a file: the leftovers of saves cut short,
// beside the file the saves write and beside its name, if that is a link.
void removeLeftovers(const std::string& fileName) {
    if (fileName.empty() || !profile().swept.insert(fileName).second) return;
    std::string target;
    if (writeTarget(fileName, &target) && target != fileName) removeLeftoversOf(target);
    removeLeftoversOf(fileName);
}

// Makes and locks the save's temporary file beside `path`; -1 with errno
// when it cannot be made.
int createTemp(const std::string& path, std::string* temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = tempPath(path, attempt);
        const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // Where locks do not work the save goes on without one; a leftover
        // there is never taken for stale either.
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // A run that looked for leftovers before we held the lock may have
        // taken the file away.
        struct stat opened, named;
        if (fstat(fd, &opened) == 0 && lstat(temp->c_str(), &named) == 0 && sameFile(opened, named))
            return fd;
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

// The test hook at a step of a flush; false: stop there, as a crash would.
bool reached(plat_test::FlushStep step) {
    const auto& hook = profile().stepHook;
    return !hook || hook(step);
}

// False, with errno saying why, when the file could not be replaced.
bool flushFile(const std::string& fileName) {
    Profile& p = profile();
    auto owed = p.pending.find(fileName);
    if (owed == p.pending.end() || owed->second.empty()) return true;
    // Whatever becomes of the file, held reads look at it again.
    auto held = p.held.find(fileName);
    if (held != p.held.end()) held->second.reset();

    std::string path;
    if (!writeTarget(fileName, &path)) return false;
    std::string bytes;
    // A file we cannot read is not overwritten: it may hold what we would lose.
    if (readFile(path, &bytes) == ReadResult::Failed) return false;
    // A file its user may not write (one made read-only to keep its
    // settings) is left alone: the rename would replace it all the same.
    // The effective ids decide, so root may, as with any file.
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return false;
    Document doc = parse(std::move(bytes));
    for (const PendingWrite& write : owed->second) apply(doc, write);
    const std::string text = render(doc);

    struct stat old;
    const bool hadFile = stat(path.c_str(), &old) == 0;
    std::string temp;
    const int fd = createTemp(path, &temp);
    if (fd < 0) return false;
    // A crash from here on leaves the temporary file for the next run.
    if (!reached(plat_test::FlushStep::TempCreated)) {
        close(fd);
        return failWith(EINTR);
    }
    bool ok = writeAll(fd, text);
    if (ok && !reached(plat_test::FlushStep::TempWritten)) {
        close(fd);
        return failWith(EINTR);
    }
    if (ok && hadFile) ok = fchmod(fd, old.st_mode & 07777) == 0;
    if (ok) ok = fsync(fd) == 0;
    if (ok && !reached(plat_test::FlushStep::BeforeRename)) {
        close(fd);
        return failWith(EINTR);
    }
    // The lock is held until the file is in place.
    if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
    const int error = errno;
    close(fd);   // after the fsync nothing is lost here
    if (!ok) {
        unlink(temp.c_str());
        return failWith(error);
    }
    // The rename itself reaches the disk only with its folder.
    const int folder = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    p.pending.erase(owed);
    return true;
}

// Failed flushes keep their writes, so a later flush (or the exit) retries.
bool flushAll() {
    bool ok = true;
    std::vector<std::string> names;
    for (const auto& entry : profile().pending) names.push_back(entry.first);
    for (const std::string& name : names) ok = flushFile(name) && ok;
    return ok;
}

void flushAtExit() { flushAll(); }

bool hasLineBreak(const char* text) {
    for (; *text; ++text)
        if (*text == '\n' || *text == '\r') return true;
    return false;
}

// What the owed writes say of a key: set (with its value), removed, or
// nothing, so the file decides.
enum class Owed { Nothing, Set, Removed };

Owed owedValue(const std::string& fileName, const std::string& section, const std::string& key,
               std::string* value) {
    auto owed = profile().pending.find(fileName);
    if (owed == profile().pending.end()) return Owed::Nothing;
    const std::vector<PendingWrite>& writes = owed->second;
    for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
        if (!sameName(it->section, section)) continue;
        if (it->wholeSection) return Owed::Removed;
        if (!sameName(it->key, key)) continue;
        if (it->remove) return Owed::Removed;
        *value = it->value;
        return Owed::Set;
    }
    return Owed::Nothing;
}

std::unique_ptr<Reading> takeReading(const std::string& fileName) {
    auto reading = std::make_unique<Reading>();
    std::string bytes;
    reading->result = readFile(fileName, &bytes);
    reading->error = errno;
    if (reading->result == ReadResult::Ok) reading->doc = parse(std::move(bytes));
    return reading;
}

// The file's lines for a read, null when it cannot be read: the held
// reading while reads of it are held, else a new one kept in *fresh.
const Document* documentForRead(const std::string& fileName, Document* fresh) {
    Profile& p = profile();
    auto held = p.held.find(fileName);
    if (held == p.held.end()) {
        std::string bytes;
        if (readFile(fileName, &bytes) != ReadResult::Ok) return nullptr;
        *fresh = parse(std::move(bytes));
        return fresh;
    }
    if (!held->second) held->second = takeReading(fileName);
    return held->second->result == ReadResult::Ok ? &held->second->doc : nullptr;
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

}  // namespace

void profileReset() {
    Profile& p = profile();
    p.pending.clear();
    p.swept.clear();
    p.held.clear();
    p.stepHook = nullptr;
    p.readHook = nullptr;
}

}  // namespace plat

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                          const char* fileName) {
    const UINT fallback = static_cast<UINT>(static_cast<uint32_t>(defaultValue) & 0xFFFF);
    if (!section || !key || !fileName) return fallback;
    const std::string wantSection = plat::trim(section), wantKey = plat::trim(key);
    plat::removeLeftovers(fileName);

    std::string text;
    switch (plat::owedValue(fileName, wantSection, wantKey, &text)) {
    case plat::Owed::Removed:
        return fallback;
    case plat::Owed::Set:
        break;
    case plat::Owed::Nothing: {
        plat::Document fresh;
        const plat::Document* doc = plat::documentForRead(fileName, &fresh);
        if (!doc) return fallback;
        const size_t entry = plat::findEntry(*doc, wantSection, wantKey);
        if (entry >= doc->lines.size()) return fallback;
        text = plat::valueOf(*doc, doc->lines[entry]);
        break;
    }
    }
    int32_t value;
    if (!plat::parseInteger(text, &value)) return fallback;
    return static_cast<UINT>(static_cast<uint32_t>(value) & 0xFFFF);
}

BOOL BeginProfileReads(const char* fileName) {
    if (!fileName) return TRUE;
    plat::removeLeftovers(fileName);
    auto& reading = plat::profile().held[fileName];
    reading = plat::takeReading(fileName);
    if (reading->result != plat::ReadResult::Failed) return TRUE;
    errno = reading->error;
    return FALSE;
}

void EndProfileReads(const char* fileName) {
    if (fileName) plat::profile().held.erase(fileName);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName) {
    if (!section && !key && !value) {
        if (fileName) return plat::flushFile(fileName) ? TRUE : FALSE;
        return plat::flushAll() ? TRUE : FALSE;
    }
    if (!section || !fileName) return FALSE;
    const std::string name = plat::trim(section);
    // A name or value that would break the file's lines is refused.
    if (name.empty() || name.find(']') != std::string::npos || plat::hasLineBreak(section))
        return FALSE;
    plat::PendingWrite write;
    write.section = name;
    if (!key) {
        write.wholeSection = true;
    } else {
        write.key = plat::trim(key);
        if (write.key.empty() || write.key.find('=') != std::string::npos ||
            write.key[0] == '[' || write.key[0] == ';' || plat::hasLineBreak(key))
            return FALSE;
        if (!value) {
            write.remove = true;
        } else {
            if (plat::hasLineBreak(value)) return FALSE;
            write.value = plat::trim(value);
        }
    }
    plat::removeLeftovers(fileName);
    plat::Profile& p = plat::profile();
    p.pending[fileName].push_back(std::move(write));
    if (!p.exitFlushRegistered) {
        p.exitFlushRegistered = true;
        std::atexit(plat::flushAtExit);
    }
    return TRUE;
}

namespace plat_test {

void SetFlushHook(std::function<bool(FlushStep)> hook) { plat::profile().stepHook = std::move(hook); }

void SetProfileReadHook(std::function<void(const std::string&)> hook) {
    plat::profile().readHook = std::move(hook);
}

}  // namespace plat_test
