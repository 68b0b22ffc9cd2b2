// Small readers shared by the system figures. /proc files report no size,
// so they are read to their end.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/internal.h"

namespace plat {

// Plain system calls: a stream would allocate and copy once more, and
// these files are read on every tick.
bool readProcFile(const char* relative, std::string* text) {
    const int fd = ::open(procPath(relative).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    text->clear();
    char chunk[4096];
    bool failed = false;
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) {
            text->append(chunk, static_cast<size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            failed = true;
            break;
        }
    }
    ::close(fd);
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
