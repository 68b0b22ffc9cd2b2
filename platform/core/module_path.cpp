// The program's one module: its handle by name and its file's path.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/internal.h"
#include "platform/core/test_hooks.h"
#include "platform/core/names.h"
#include "platform/core/program_module.h"
#include "platform/kernel.h"

namespace {

const HMODULE kProgramModule = 1;

// Where `cmake --install` and the Debian package put the program; the
// build says.
#if !defined(WEXA_INSTALL_BINDIR) || !defined(WEXA_PACKAGE_BINDIR)
#error "the build must define WEXA_INSTALL_BINDIR and WEXA_PACKAGE_BINDIR"
#endif

// The module's name, with or without its extension, in any case.
bool isProgramName(const char* name) {
    const std::string_view full = plat::programModule().fileName;
    if (full.empty()) return false;
    const std::string_view base = full.substr(0, full.rfind('.'));
    return plat::sameNameIgnoringCase(name, full) || plat::sameNameIgnoringCase(name, base);
}

bool executablePath(std::string* path) {
    const std::string& set = plat::modulePathOverride();
    if (!set.empty()) {
        *path = set;
        return true;
    }
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t got = readlink("/proc/self/exe", &buffer[0], buffer.size());
        if (got <= 0) return false;
        if (static_cast<size_t>(got) < buffer.size()) {
            buffer.resize(static_cast<size_t>(got));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    // A program file replaced while running reads "... (deleted)"; its
    // settings still belong beside the path it was started from.
    static const char kDeleted[] = " (deleted)";
    const size_t mark = sizeof kDeleted - 1;
    struct stat info;
    if (buffer.size() > mark && buffer.compare(buffer.size() - mark, mark, kDeleted) == 0 &&
        stat(buffer.c_str(), &info) != 0)
        buffer.resize(buffer.size() - mark);
    *path = buffer;
    return true;
}

}  // namespace

// A null name means the calling program, which is the only module here.
HMODULE GetModuleHandle(const char* moduleName) {
    if (!moduleName || isProgramName(moduleName)) return kProgramModule;
    return 0;
}

int GetModuleFileName(HMODULE module, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    std::string path;
    if (module != kProgramModule || !executablePath(&path)) return 0;
    const size_t count =
        path.size() < static_cast<size_t>(size - 1) ? path.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, path.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

// The folders are compared as files, so any name of the folder (through a
// link such as /bin -> usr/bin) counts.
BOOL IsModuleInstalled(HMODULE module) {
    std::string path;
    if (module != kProgramModule || !executablePath(&path)) return FALSE;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return FALSE;
    struct stat here;
    if (stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &here) != 0) return FALSE;
    static const std::vector<std::string> built = {WEXA_INSTALL_BINDIR, WEXA_PACKAGE_BINDIR};
    const std::vector<std::string>* set = plat::installFoldersOverride();
    for (const std::string& folder : set ? *set : built) {
        struct stat there;
        if (stat(folder.c_str(), &there) == 0 && there.st_dev == here.st_dev &&
            there.st_ino == here.st_ino)
            return TRUE;
    }
    return FALSE;
}
