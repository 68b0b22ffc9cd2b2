// The text of a profile (INI) file: its lines as offsets into its bytes,
// what a read looks up in them, and the writes laid over them, keeping every
// line the writes do not touch as it was, its ending too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
namespace ini {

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
    size_t begin = 0, end = 0;          // the text in Document::text, without its ending
    size_t nameBegin = 0, nameEnd = 0;  // a header's section name, an entry's key
    LineKind kind = LineKind::Filler;
    Ending ending = Ending::Missing;
};

struct Document {
    bool bom = false;
    Ending style = Ending::Lf;  // of the lines we add: the first line end's
    std::string text;           // the file's bytes, then the lines the writes made
    std::vector<Line> lines;
};

struct PendingWrite {
    std::string section;
    bool wholeSection = false;  // key null: remove the section
    std::string key;
    bool remove = false;  // value null: remove the key
    std::string value;
};

std::string trim(const std::string& text);
// Section and key names compare as the original did, ignoring ASCII case.
bool sameName(std::string_view a, std::string_view b);
Document parse(std::string bytes);
std::string render(const Document& doc);
// The first entry for the key in any section of that name, in file order;
// doc.lines.size() when there is none.
size_t findEntry(const Document& doc, const std::string& section, const std::string& key);
// An entry's value, between the first '=' and the end, without blanks.
std::string valueOf(const Document& doc, const Line& entry);
// Lays one owed write over the document: sets or adds the key, or removes
// the key or its whole section.
void apply(Document& doc, const PendingWrite& write);
// Optional blanks, optional sign, decimal digits up to the first other
// character; beyond 32 bits the value saturates.
bool parseInteger(const std::string& text, int32_t* result);

}  // namespace ini
}  // namespace plat
