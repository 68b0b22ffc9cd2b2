// The rendezvous of the copies of the program: a lock file held by the
// first copy and a Unix stream socket it answers on from its message check.
#include "platform/core/instance_rendezvous.h"
#include "platform/core/monotonic_clock.h"
#include "platform/core/program_module.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/user_state.h"
#include "platform/user.h"

namespace plat {
namespace rendezvous {
namespace {

// The protocol's first words: the program's short name and the version.
std::string protocol() { return plat::programName(" 1"); }

// A request is one short line; longer is a peer to be dropped.
constexpr size_t kMaxRequest = 64;
// An answer holds a line per window; more than this is not ours.
constexpr size_t kMaxAnswer = 64 * 1024;
// Used twice: as the backlog given to listen and as the cap on accepted clients whose line is
// still incomplete.
constexpr int kMaxPending = 8;
// A client that has not sent its line by then is dropped.
constexpr uint64_t kPendingMs = 1000;
constexpr uint64_t kServeEveryMs = 20;

// An accepted client whose request line has not fully arrived. The list owns fd: whoever removes
// the entry must close the descriptor or take it over.
struct Pending {
    int fd = -1;
    std::string request;
    uint64_t deadline = 0;
};

// Descriptors are -1 while this copy does not serve, and serve, serveNow and release test for
// that. socketInode records which socket file is ours, so release can tell it from a successor's
// at the same path.
struct Server {
    int lockFd = -1;
    int listenFd = -1;
    std::string socketPath;
    ino_t socketInode = 0;
    HINSTANCE served = 0;
    std::vector<Pending> pending;
    uint64_t lastServe = 0;
    // Set while serveNow runs, so a nested call made while answering returns at once and cannot
    // change pending under readPending's loop.
    bool serving = false;
    bool expectedSet = false;
    uid_t expected = 0;
};

Server& server() {
    static Server s;
    return s;
}

// Applies to the serving side; exchange compares the server with geteuid() directly, so
// setExpectedPeerUid does not alter whom a client accepts.
uid_t expectedPeer() { return server().expectedSet ? server().expected : geteuid(); }

// Tells whether path is a real folder of this user that nobody else can enter. lstat looks at the
// path itself, so a symbolic link is refused even when its target would pass.
bool ownPrivateFolder(const std::string& path, std::string* error) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        *error = path + ": not a folder";
        return false;
    }
    if (st.st_uid != geteuid()) {
        *error = path + ": belongs to another user";
        return false;
    }
    // The mask takes in the set-id and sticky bits too, so 01700 is refused just as 0755 is.
    if ((st.st_mode & 07777) != 0700) {
        *error = path + ": not mode 0700";
        return false;
    }
    return true;
}

// Fails rather than cutting the path short, since a shortened path would name a different socket.
// The >= leaves room for the terminating zero: a path exactly as long as sun_path is refused.
bool fillAddress(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

void closePending(size_t i) {
    auto& list = server().pending;
    close(list[i].fd);
    list.erase(list.begin() + static_cast<long>(i));
}

// Reads a whole decimal string of at most 0xFFFF: "300" gives 300, while "", "300x" and "65536"
// fail. The sign test is needed because strtoul takes a minus and wraps the result into the
// unsigned range. Zero passes, so callers that cannot use it test for it themselves.
bool parseWord(const char* text, unsigned long* value) {
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (errno || *end || v > 0xFFFF || text[0] == '-' || text[0] == '+' || text[0] == ' ')
        return false;
    *value = v;
    return true;
}

std::string answerFor(const std::string& request) {
    const std::string prefix = protocol() + " ";
    if (request.compare(0, prefix.size(), prefix) != 0) return protocol() + " error\n";
    const std::string rest = request.substr(prefix.size());
    if (rest == "list") {
        std::string out = protocol() + " instance " + std::to_string(server().served) + "\n";
        for (HWND hwnd : user().zorder) {
            out += "window " + std::to_string(hwnd) + " " +
                   std::to_string(GetWindowWord(hwnd, GWW_HINSTANCE)) + "\n";
        }
        return out + "end\n";
    }
    unsigned long hwnd = 0;
    if (rest.compare(0, 6, "focus ") == 0 && parseWord(rest.c_str() + 6, &hwnd)) {
        // Only one of our own top-level windows, as the list named them.
        const Window* w = findWindow(static_cast<HWND>(hwnd));
        if (!w || (w->style & WS_CHILD)) return protocol() + " no\n";
        SetFocus(static_cast<HWND>(hwnd));
        return protocol() + " ok\n";
    }
    return protocol() + " error\n";
}

// The listening socket is non-blocking, so the loop empties the queue and leaves when accept4
// finds nobody. A client turned away is closed without a word, which it sees as Refused.
void acceptWaiting() {
    Server& s = server();
    for (;;) {
        const int fd = accept4(s.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        // Another user's process is told nothing and changes nothing.
        if (!peerIsUser(fd, expectedPeer()) || static_cast<int>(s.pending.size()) >= kMaxPending) {
            close(fd);
            continue;
        }
        Pending p;
        p.fd = fd;
        p.deadline = monotonicMs() + kPendingMs;
        s.pending.push_back(p);
    }
}

void readPending() {
    Server& s = server();
    const uint64_t now = monotonicMs();
    // i moves on only past a client that stays; after a removal the next one has slid into the
    // same index.
    for (size_t i = 0; i < s.pending.size();) {
        Pending& p = s.pending[i];
        char buffer[kMaxRequest + 1];
        const ssize_t got = recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // Zero means the client hung up before its line was complete. The errno values let through
        // mean no data yet, and the client stays until its deadline.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            closePending(i);
            continue;
        }
        if (got > 0) p.request.append(buffer, static_cast<size_t>(got));
        const size_t newline = p.request.find('\n');
        if (newline == std::string::npos) {
            if (p.request.size() > kMaxRequest || now > p.deadline) {
                closePending(i);
            } else {
                ++i;
            }
            continue;
        }
        // The size test above does not cover this: 64 bytes without a newline are kept, and the
        // next read may add up to 65 more with the newline at, say, index 100.
        if (newline > kMaxRequest) {
            closePending(i);
            continue;
        }
        const std::string request = p.request.substr(0, newline);
        // The descriptor and the request are copied out because the erase ends p. From here the
        // loop owns fd and must close it, and requestsPending no longer counts this client while
        // it is being answered.
        const int fd = p.fd;
        s.pending.erase(s.pending.begin() + static_cast<long>(i));
        // Answering may dispatch messages (the focus moves), which may
        // check for messages again; the guard in serveNow keeps that out.
        const std::string answer = answerFor(request);
        // The answer fits the socket's buffer; a peer that does not take it
        // loses it.
        (void)send(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        close(fd);
    }
}

// Writes all of text, or fails by the deadline.
bool sendAll(int fd, const std::string& text, uint64_t deadline) {
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n =
            send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        const uint64_t now = monotonicMs();
        if (now >= deadline) return false;
        pollfd pfd{fd, POLLOUT, 0};
        poll(&pfd, 1, static_cast<int>(deadline - now));
    }
    return true;
}

// One request on a fresh connection; the whole answer up to the peer's
// end of it.
Answer exchange(const Place& place, const std::string& request, std::string* answer,
                int timeoutMs) {
    const uint64_t deadline = monotonicMs() + static_cast<uint64_t>(timeoutMs < 0 ? 0 : timeoutMs);
    sockaddr_un addr;
    if (!fillAddress(place.socketPath, &addr)) return Answer::NoCopy;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Answer::NoCopy;
    // Nobody listening, no socket file and a copy that has locked but not yet bound all end here
    // as NoCopy, the one result joinRunningCopy retries.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return Answer::NoCopy;
    }
    // A socket in our folder served by someone else is not our first copy.
    if (!peerIsUser(fd, geteuid())) {
        close(fd);
        return Answer::Refused;
    }
    if (!sendAll(fd, request + "\n", deadline)) {
        close(fd);
        return Answer::Refused;
    }
    answer->clear();
    for (;;) {
        const uint64_t now = monotonicMs();
        if (now >= deadline) {
            close(fd);
            return Answer::TimedOut;
        }
        pollfd pfd{fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, static_cast<int>(deadline - now));
        if (ready < 0 && errno == EINTR) continue;
        // A poll that ran out goes back to the top, where the deadline test closes the descriptor
        // and returns TimedOut.
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        // The server closes after its answer, so end of stream is the normal way out. A broken
        // connection leaves here too; a partial answer then fails in parseListing or in askFocus's
        // comparison.
        if (n <= 0) break;
        answer->append(buffer, static_cast<size_t>(n));
        if (answer->size() > kMaxAnswer) {
            close(fd);
            return Answer::Refused;
        }
    }
    close(fd);
    // Dropped before answering: refused, or the copy went away.
    return answer->empty() ? Answer::Refused : Answer::Ok;
}

// Text after the last newline is dropped, so an answer cut off in the middle of a line never
// yields that line as if it were complete.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

bool parseListing(const std::string& text, Listing* listing) {
    const std::vector<std::string> all = lines(text);
    const std::string head = protocol() + " instance ";
    if (all.size() < 2 || all.back() != "end" || all[0].compare(0, head.size(), head) != 0)
        return false;
    unsigned long instance = 0;
    if (!parseWord(all[0].c_str() + head.size(), &instance) || instance == 0) return false;
    Listing parsed;
    parsed.instance = static_cast<HINSTANCE>(instance);
    for (size_t i = 1; i + 1 < all.size(); ++i) {
        const std::string& line = all[i];
        if (line.compare(0, 7, "window ") != 0) return false;
        const size_t space = line.find(' ', 7);
        if (space == std::string::npos) return false;
        unsigned long hwnd = 0, word = 0;
        if (!parseWord(line.substr(7, space - 7).c_str(), &hwnd) || hwnd == 0 ||
            !parseWord(line.c_str() + space + 1, &word))
            return false;
        parsed.windows.push_back(
            RemoteWindow{static_cast<HWND>(hwnd), static_cast<HINSTANCE>(word)});
    }
    *listing = std::move(parsed);
    return true;
}

}  // namespace

std::string displayKey(const char* display) {
    std::string name = display ? display : "";
    const size_t colon = name.rfind(':');
    if (colon != std::string::npos) {
        std::string host = name.substr(0, colon);
        std::string number = name.substr(colon + 1);
        // The screen does not make another display.
        const size_t dot = number.find('.');
        if (dot != std::string::npos) number.erase(dot);
        // "unix:" is the local socket, as a bare ":" is.
        if (host == "unix") host.clear();
        name = host + ":" + number;
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string key;
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '.' || c == '_' || c == '-') {
            key += static_cast<char>(c);
        } else {
            key += '%';
            key += kHex[c >> 4];
            key += kHex[c & 15];
        }
    }
    return key;
}

std::string cacheHome(const char* xdgCacheHome, const char* home) {
    struct stat st;
    // Another user's folder (a HOME kept by `sudo -E`) is passed over.
    const auto ours = [&st](const char* path) {
        return path && path[0] == '/' && (stat(path, &st) != 0 || st.st_uid == geteuid());
    };
    if (ours(xdgCacheHome)) return xdgCacheHome;
    std::string base;
    if (ours(home) && stat(home, &st) == 0) {
        base = home;
    } else {
        const passwd* entry = getpwuid(geteuid());
        base = entry && entry->pw_dir ? entry->pw_dir : "";
    }
    // No home at all: no cache either, rather than one in the root folder.
    return base.empty() ? "" : base + "/.cache";
}

bool meetingFolder(const char* xdgRuntimeDir, const std::string& cacheHome, std::string* folder,
                   bool* shared, std::string* error) {
    std::string why;
    if (xdgRuntimeDir && xdgRuntimeDir[0] == '/' && ownPrivateFolder(xdgRuntimeDir, &why)) {
        *folder = xdgRuntimeDir;
        *shared = false;
        return true;
    }
    if (cacheHome.empty() || cacheHome[0] != '/') {
        *error = "no home folder";
        return false;
    }
    const std::string own = cacheHome + "/" + plat::programName();
    // The folders on the way, made as the cache's are: private to the user.
    for (size_t slash = own.find('/', 1);; slash = own.find('/', slash + 1)) {
        const std::string part = own.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) break;
    }
    if (!ownPrivateFolder(own, error)) return false;
    // No other user may take the folder's place: every folder above it is
    // ours or root's, and others may not write it (unless it is sticky,
    // where they cannot move our folders away).
    char real[PATH_MAX];
    if (!realpath(cacheHome.c_str(), real)) {
        *error = cacheHome + ": " + std::strerror(errno);
        return false;
    }
    for (std::string above = real;; above.erase(above.rfind('/'))) {
        const std::string path = above.empty() ? "/" : above;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            *error = path + ": " + std::strerror(errno);
            return false;
        }
        if (st.st_uid != geteuid() && st.st_uid != 0) {
            *error = path + ": belongs to another user";
            return false;
        }
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) {
            *error = path + ": others may write it";
            return false;
        }
        if (above.empty()) break;
    }
    *folder = own;
    *shared = true;
    return true;
}

std::string hostKey() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
    return displayKey(name);
}

// Asks the kernel who is at the other end, so the answer does not rest on anything the peer sends.
bool peerIsUser(int fd, uid_t uid) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    return cred.uid == uid;
}

Place placeIn(const std::string& folder, const std::string& key) {
    Place p;
    p.socketPath = folder + "/" + plat::programName("-") + key + ".socket";
    p.lockPath = folder + "/" + plat::programName("-") + key + ".lock";
    return p;
}

Claim claim(const Place& place, HINSTANCE served, std::string* error) {
    Server& s = server();
    sockaddr_un addr;
    if (!fillAddress(place.socketPath, &addr)) {
        *error = place.socketPath + ": too long for a socket";
        return Claim::Failed;
    }
    const int lockFd =
        open(place.lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd < 0) {
        *error = place.lockPath + ": " + std::strerror(errno);
        return Claim::Failed;
    }
    struct stat st;
    if (fstat(lockFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(lockFd);
        *error = place.lockPath + ": not a plain file of ours";
        return Claim::Failed;
    }
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        close(lockFd);
        if (why == EWOULDBLOCK) return Claim::Second;
        *error = place.lockPath + ": " + std::strerror(why);
        return Claim::Failed;
    }

    // The lock is free, so whatever socket lies there was left by a copy
    // that died.
    unlink(place.socketPath.c_str());
    const int listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd < 0 || bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd, kMaxPending) != 0) {
        *error = place.socketPath + ": " + std::strerror(errno);
        if (listenFd >= 0) close(listenFd);
        close(lockFd);
        return Claim::Failed;
    }
    s.lockFd = lockFd;
    s.listenFd = listenFd;
    s.socketPath = place.socketPath;
    s.served = served;
    s.socketInode = lstat(place.socketPath.c_str(), &st) == 0 ? st.st_ino : 0;
    s.lastServe = 0;
    return Claim::First;
}

Answer askList(const Place& place, Listing* listing, int timeoutMs) {
    std::string answer;
    const Answer a = exchange(place, protocol() + " list", &answer, timeoutMs);
    if (a != Answer::Ok) return a;
    return parseListing(answer, listing) ? Answer::Ok : Answer::Refused;
}

Answer askFocus(const Place& place, HWND hwnd, int timeoutMs) {
    std::string answer;
    const Answer a =
        exchange(place, protocol() + " focus " + std::to_string(hwnd), &answer, timeoutMs);
    if (a != Answer::Ok) return a;
    return answer == protocol() + " ok\n" ? Answer::Ok : Answer::Refused;
}

// The throttled entry, cheap enough to call often: it does its work at most once in kServeEveryMs.
// serveNow skips that wait.
void serve() {
    Server& s = server();
    if (s.listenFd < 0) return;
    const uint64_t now = coarseMonotonicMs();
    if (now - s.lastServe < kServeEveryMs) return;
    s.lastServe = now;
    serveNow();
}

void serveNow() {
    Server& s = server();
    if (s.listenFd < 0 || s.serving) return;
    s.serving = true;
    // Accepting first lets a client whose line has already arrived be answered in the same pass.
    acceptWaiting();
    readPending();
    s.serving = false;
}

int listeningDescriptor() { return server().listenFd; }

// Clients already accepted no longer make the listening descriptor readable, so waiting on that
// alone would miss the rest of their lines.
bool requestsPending() { return !server().pending.empty(); }

// Does nothing harmful when no claim succeeded or when called twice, because the descriptors are
// then -1. The expected peer outlives the reset.
void release() {
    Server& s = server();
    for (Pending& p : s.pending) close(p.fd);
    s.pending.clear();
    if (s.listenFd >= 0) {
        // Only our own socket: a later first copy may have put its own there.
        struct stat st;
        if (lstat(s.socketPath.c_str(), &st) == 0 && st.st_ino == s.socketInode)
            unlink(s.socketPath.c_str());
        close(s.listenFd);
    }
    // Closed after the unlink: giving up the lock earlier would let a new first copy bind its
    // socket while we are still removing ours.
    if (s.lockFd >= 0) close(s.lockFd);
    const bool expectedSet = s.expectedSet;
    const uid_t expected = s.expected;
    s = Server{};
    s.expectedSet = expectedSet;
    s.expected = expected;
}

void setExpectedPeerUid(uid_t uid) {
    server().expectedSet = true;
    server().expected = uid;
}

bool joinRunningCopy(HINSTANCE own, HINSTANCE* previous) {
    std::string folder, error;
    bool shared = false;
    if (!meetingFolder(std::getenv("XDG_RUNTIME_DIR"),
                       cacheHome(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME")), &folder,
                       &shared, &error)) {
        plat::tellUser("no single-copy check: " + error);
        return false;
    }
    // A home may be shared by machines (over NFS), whose copies must not
    // meet: a socket there answers only on the machine that made it.
    const std::string key = displayKey(std::getenv("DISPLAY"));
    const Place place = placeIn(folder, shared ? hostKey() + "-" + key : key);
    // A first copy may hold the lock and not listen yet, or die while we
    // ask; keep trying for a while before giving up on it.
    const uint64_t deadline = monotonicMs() + 5000;
    for (;;) {
        const Claim c = claim(place, own, &error);
        if (c == Claim::First) {
            // A later start then finds no stale socket (one left by a crash
            // is replaced all the same).
            std::atexit(release);
            return false;
        }
        if (c == Claim::Failed) {
            plat::tellUser("no single-copy check: " + error);
            return false;
        }
        const uint64_t now = monotonicMs();
        const int left = now < deadline ? static_cast<int>(deadline - now) : 0;
        Listing listing;
        const Answer a = askList(place, &listing, left);
        if (a == Answer::Ok) {
            *previous = listing.instance;
            setRemoteWindows(std::move(listing.windows), [place](HWND hwnd) {
                return askFocus(place, hwnd, 2000) == Answer::Ok;
            });
            return true;
        }
        // Another copy runs but gives no answer we can use: it keeps running
        // as it is, and this copy only ends.
        if (a != Answer::NoCopy || monotonicMs() >= deadline) {
            // Unless it died meanwhile: then we are the first.
            if (claim(place, own, &error) == Claim::First) return false;
            *previous = own;
            setRemoteWindows({}, nullptr);
            return true;
        }
        usleep(20 * 1000);
    }
}

}  // namespace rendezvous
}  // namespace plat
