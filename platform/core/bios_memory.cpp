// Conventional memory: how far the first RAM range below 1 MiB reaches,
// as the BIOS counted it.
#include "platform/bios.h"
#include "platform/core/internal.h"
#include "platform/core/test_hooks.h"

namespace {

const WORD kUsualKb = 640;
const uint64_t kOneMiB = 1024 * 1024;

bool parseHex(const char** p, uint64_t* value) {
    const char* s = *p;
    uint64_t v = 0;
    int digits = 0;
    for (;; ++s, ++digits) {
        int d;
        if (*s >= '0' && *s <= '9') d = *s - '0';
        else if (*s >= 'a' && *s <= 'f') d = *s - 'a' + 10;
        else if (*s >= 'A' && *s <= 'F') d = *s - 'A' + 10;
        else break;
        if (digits == 16) return false;
        v = v << 4 | static_cast<uint64_t>(d);
    }
    if (digits == 0) return false;
    *value = v;
    *p = s;
    return true;
}

// One "start-end : name" line of /proc/iomem; nested lines are indented.
bool parseRange(const char* line, uint64_t* start, uint64_t* end, std::string* name) {
    while (*line == ' ') ++line;
    if (!parseHex(&line, start) || *line++ != '-' || !parseHex(&line, end)) return false;
    if (line[0] != ' ' || line[1] != ':' || line[2] != ' ') return false;
    line += 3;
    const char* stop = line;
    while (*stop && *stop != '\n') ++stop;
    name->assign(line, stop);
    return true;
}

}  // namespace

// 640 when /proc/iomem cannot be read, holds no such range, or hides the
// addresses (unprivileged readers see only zeros).
WORD BiosMemorySize() {
    if (const unsigned* set = plat::biosMemoryOverride())
        return static_cast<WORD>(*set > 0xFFFF ? 0xFFFF : *set);
    std::string iomem;
    if (!plat::readProcFile("iomem", &iomem)) return kUsualKb;
    std::string name;
    for (size_t line = 0; line < iomem.size();) {
        uint64_t start = 0, end = 0;
        if (parseRange(iomem.c_str() + line, &start, &end, &name) && name == "System RAM") {
            if (start == 0 && end == 0) return kUsualKb;
            if (start < kOneMiB && end >= start) {
                const uint64_t top = end >= kOneMiB ? kOneMiB : end + 1;  // the end is inclusive
                return static_cast<WORD>(top / 1024);
            }
            // Ranges are listed in address order: past 1 MiB none can follow.
            if (start >= kOneMiB) return kUsualKb;
        }
        const size_t next = iomem.find('\n', line);
        if (next == std::string::npos) break;
        line = next + 1;
    }
    return kUsualKb;
}
