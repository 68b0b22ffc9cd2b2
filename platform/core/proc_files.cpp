// Small readers shared by the system figures. /proc files report no size,
// so they are read to their end.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/internal.h"

namespace plat {

namespace {

// The whole file from its start; false on an error. A read that returns
// less than asked has met the end (the kernel's files fill what is asked
// for while they have more, as plain files do), so a small file costs one
// system call, not a second one to find the end.
bool readFrom(int fd, std::string* text) {
    text->clear();
    char chunk[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, chunk, sizeof chunk, at);
        if (got > 0) {
            text->append(chunk, static_cast<size_t>(got));
            at += got;
            if (static_cast<size_t>(got) < sizeof chunk) return true;
        } else if (got == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

// The kernel's own files stay open: read again from the start, they show
// what they say now, and the path is not looked up on every tick. Other
// roots (tests' stand-ins) are opened each time, so a replaced file counts.
struct OpenProcFile {
    std::string path;
    int fd;
};
std::vector<OpenProcFile> g_open;
constexpr size_t kMostOpen = 8;

// Not a process's own files: a child would go on reading its parent's.
bool keptOpen(const std::string& path) {
    return path.compare(0, 6, "/proc/") == 0 && path.compare(0, 10, "/proc/self") != 0 &&
           path.compare(0, 17, "/proc/thread-self") != 0;
}

}  // namespace

bool readWholeFile(int fd, std::string* text) { return readFrom(fd, text); }

// Plain system calls: a stream would allocate and copy once more, and
// these files are read on every tick.
bool readProcFile(const char* relative, std::string* text) {
    const std::string path = procPath(relative);
    if (keptOpen(path)) {
        for (auto it = g_open.begin(); it != g_open.end(); ++it) {
            if (it->path != path) continue;
            if (readFrom(it->fd, text)) return true;
            ::close(it->fd);  // gone bad: opened afresh below
            g_open.erase(it);
            break;
        }
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool read = readFrom(fd, text);
    if (read && keptOpen(path) && g_open.size() < kMostOpen) {
        g_open.push_back({path, fd});
    } else {
        ::close(fd);
    }
    return read;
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

namespace {

constexpr uint64_t kShareMs = 50;
// The thread limits are sysctls an administrator sets: a minute old is
// fresh enough, and each read is a cold system call taken from a tick.
constexpr uint64_t kLimitMs = 60000;

// Older than maxAge by the backend's clock, or from a clock set back.
bool expired(uint64_t readAt, uint64_t now, uint64_t maxAge) {
    return now < readAt || now - readAt >= maxAge;
}

struct Meminfo {
    bool valid = false;
    std::string path;
    uint64_t readAt = 0;
    uint64_t retrievals = 0;
    std::string text;
};

struct Limit {
    std::string path;
    uint64_t readAt = 0;
    uint64_t value = 0;
};

}  // namespace

uint64_t g_messageRetrievals = 0;

const std::string* sharedMeminfo() {
    static Meminfo m;
    const uint64_t now = backend().nowMs();
    std::string path = procPath("meminfo");
    if (m.valid && m.retrievals == g_messageRetrievals && !expired(m.readAt, now, kShareMs) &&
        m.path == path)
        return &m.text;
    m.valid = readProcFile("meminfo", &m.text);
    m.path = std::move(path);
    m.readAt = now;
    m.retrievals = g_messageRetrievals;
    return m.valid ? &m.text : nullptr;
}

bool readProcLimit(const char* relative, uint64_t* value) {
    // Few enough to search: the two limits.
    static std::vector<Limit> limits;
    const uint64_t now = backend().nowMs();
    const std::string path = procPath(relative);
    for (auto it = limits.begin(); it != limits.end(); ++it) {
        if (it->path != path) continue;
        if (!expired(it->readAt, now, kLimitMs)) {
            *value = it->value;
            return true;
        }
        limits.erase(it);
        break;
    }
    if (!readProcNumber(relative, value)) return false;    // not kept: tried again next time
    if (limits.size() >= 8) limits.erase(limits.begin());  // fixture roots come and go in tests
    limits.push_back(Limit{path, now, *value});
    return true;
}

}  // namespace plat
