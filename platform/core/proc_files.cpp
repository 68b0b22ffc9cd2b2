// Small readers shared by the system figures. /proc files report no size,
// so they are read to their end.
#include <cstdio>
#include <cstring>

#include "platform/core/internal.h"

namespace plat {

bool readProcFile(const char* relative, std::string* text) {
    FILE* file = std::fopen(procPath(relative).c_str(), "rb");
    if (!file) return false;
    text->clear();
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text->append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

bool parseDecimal(const char** p, uint64_t* value) {
    const char* s = *p;
    if (*s < '0' || *s > '9') return false;
    uint64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        const uint64_t digit = static_cast<uint64_t>(*s - '0');
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    *value = v;
    *p = s;
    return true;
}

bool meminfoKb(const std::string& meminfo, const char* key, uint64_t* kb) {
    const size_t keyLength = std::strlen(key);
    size_t line = 0;
    while (line < meminfo.size()) {
        const char* start = meminfo.c_str() + line;
        if (std::strncmp(start, key, keyLength) == 0 && start[keyLength] == ':') {
            const char* p = start + keyLength + 1;
            while (*p == ' ' || *p == '\t') ++p;
            return parseDecimal(&p, kb);
        }
        const size_t end = meminfo.find('\n', line);
        if (end == std::string::npos) break;
        line = end + 1;
    }
    return false;
}

bool readProcNumber(const char* relative, uint64_t* value) {
    std::string text;
    if (!readProcFile(relative, &text)) return false;
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    if (!parseDecimal(&p, value)) return false;
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    return *p == '\0';
}

}  // namespace plat
