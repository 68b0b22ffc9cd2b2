// Where profile files may be kept: the user's configuration folder, a
// folder a save may write into, the folders a new file needs.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/kernel.h"

namespace {

// Root's files stay in root's own folders: under `sudo -E` HOME is still
// the user's, and root's files there (in folders made 0700) would lock the
// user out of their own.
bool mayHoldOurFiles(const char* folder) {
    struct stat info;
    if (geteuid() != 0 || stat(folder, &info) != 0) return true;
    return info.st_uid == 0;
}

std::string folderOf(const char* path) {
    const std::string text = path ? path : "";
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : text.substr(0, slash);
}

}  // namespace

int GetUserConfigFolder(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    int written;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and is to be ignored.
    if (config && config[0] == '/' && mayHoldOurFiles(config)) {
        written = std::snprintf(buffer, static_cast<size_t>(size), "%s", config);
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/' || !mayHoldOurFiles(home)) {
            const struct passwd* user = getpwuid(getuid());
            home = user ? user->pw_dir : "";
        }
        written = std::snprintf(buffer, static_cast<size_t>(size), "%s/.config", home);
    }
    if (written < 0 || written >= size) {
        buffer[0] = '\0';
        return 0;
    }
    return written;
}

BOOL IsProfileReplaceable(const char* fileName) {
    const std::string folder = folderOf(fileName);
    if (folder.empty()) return FALSE;
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return FALSE;
    if (access(folder.c_str(), W_OK | X_OK) != 0) return FALSE;
    if (stat(fileName, &info) == 0 && !S_ISREG(info.st_mode)) return FALSE;
    return TRUE;
}

int MakeProfileFolders(const char* fileName) {
    std::string folder = folderOf(fileName);
    if (folder.empty() || folder == "/") return 0;
    int error = 0;
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/') continue;
        const std::string step = folder.substr(0, i);
        if (mkdir(step.c_str(), 0700) != 0 && errno != EEXIST && error == 0) error = errno;
    }
    struct stat info;
    if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return 0;
    return error != 0 ? error : ENOTDIR;
}
