// A settings file on the disk, as profile_save.h says.
#include "platform/core/profile_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace plat {
namespace {

// A failure with its reason in errno, for the caller to tell.
bool failWith(int error) {
    errno = error;
    return false;
}

// Only a plain file holds settings: EISDIR or EINVAL for anything else.
int plainFileError(const struct stat& info) {
    return S_ISREG(info.st_mode) ? 0 : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
}

}  // namespace

ReadResult readFile(const std::string& path, std::string* bytes) {
    bytes->clear();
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

namespace {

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

}  // namespace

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
    std::string done;  // walked so far, with no link in it; "" is the root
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

namespace {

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

}  // namespace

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

namespace {

// Makes and locks the save's temporary file beside `path`; -1 with errno
// when it cannot be made.
int createTemp(const std::string& path, std::string* temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = tempPath(path, attempt);
        const int fd =
            open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // Where locks do not work the save goes on without one; a leftover
        // there is never taken for stale either.
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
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

// The test hook at a step of a save; false: stop there, as a crash would.
bool reached(const std::function<bool(plat_test::FlushStep)>& stepHook, plat_test::FlushStep step) {
    return !stepHook || stepHook(step);
}

}  // namespace

bool replaceFile(const std::string& path, const std::string& text,
                 const std::function<bool(plat_test::FlushStep)>& stepHook) {
    // A file its user may not write (one made read-only to keep its
    // settings) is left alone: the rename would replace it all the same.
    // The effective ids decide, so root may, as with any file.
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return false;
    struct stat old;
    const bool hadFile = stat(path.c_str(), &old) == 0;
    std::string temp;
    const int fd = createTemp(path, &temp);
    if (fd < 0) return false;
    // A crash from here on leaves the temporary file for the next run.
    if (!reached(stepHook, plat_test::FlushStep::TempCreated)) {
        close(fd);
        return failWith(EINTR);
    }
    bool ok = writeAll(fd, text);
    if (ok && !reached(stepHook, plat_test::FlushStep::TempWritten)) {
        close(fd);
        return failWith(EINTR);
    }
    if (ok && hadFile) ok = fchmod(fd, old.st_mode & 07777) == 0;
    if (ok) ok = fsync(fd) == 0;
    if (ok && !reached(stepHook, plat_test::FlushStep::BeforeRename)) {
        close(fd);
        return failWith(EINTR);
    }
    // The lock is held until the file is in place.
    if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
    const int error = errno;
    close(fd);  // after the fsync nothing is lost here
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
    return true;
}

}  // namespace plat
