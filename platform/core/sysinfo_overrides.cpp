// The figures tests set in place of the /proc readings, and where the
// readers look. Each reader asks here first.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/internal.h"
#include "platform/core/test_hooks.h"

namespace plat {
namespace {

// Holds one set of replacement figures, written by the setters in plat_test and read through the
// getters in plat. An unset optional reads as null, so a figure set to zero still counts as set.
// The two path strings have no such state: empty means not set. A reset puts every member back to
// unset.
struct Overrides {
    std::optional<uint64_t> freeSpace;
    std::optional<unsigned> numTasks;
    std::optional<FreeResources> freeResources;
    std::optional<MemManFigures> memMan;
    std::optional<unsigned> biosKb;
    std::string procRoot;
    std::string modulePath;
    // Optional around the vector, so that a test can set an empty list, which differs from no list
    // set.
    std::optional<std::vector<std::string>> installFolders;
};

Overrides& overrides() {
    static Overrides o;
    return o;
}

}  // namespace

// The pointer leads into the shared optional: setting the figure again changes what it shows, and
// a reset leaves it invalid.
const uint64_t* freeSpaceOverride() {
    auto& o = overrides().freeSpace;
    return o ? &*o : nullptr;
}
const unsigned* numTasksOverride() {
    auto& o = overrides().numTasks;
    return o ? &*o : nullptr;
}
const FreeResources* freeResourcesOverride() {
    auto& o = overrides().freeResources;
    return o ? &*o : nullptr;
}
const MemManFigures* memManOverride() {
    auto& o = overrides().memMan;
    return o ? &*o : nullptr;
}
const unsigned* biosMemoryOverride() {
    auto& o = overrides().biosKb;
    return o ? &*o : nullptr;
}
const std::string& modulePathOverride() { return overrides().modulePath; }
const std::vector<std::string>* installFoldersOverride() {
    auto& o = overrides().installFolders;
    return o ? &*o : nullptr;
}

// With no root set, "meminfo" gives "/proc/meminfo"; with the root "/tmp/x" it gives
// "/tmp/x/meminfo".
std::string procPath(const char* relative) {
    const std::string& root = overrides().procRoot;
    return (root.empty() ? std::string("/proc") : root) + "/" + relative;
}

void sysinfoReset() {
    overrides() = Overrides();
    ctl3dReset();
}

}  // namespace plat

namespace plat_test {

void SetFreeSpace(uint64_t bytes) { plat::overrides().freeSpace = bytes; }
void SetNumTasks(unsigned tasks) { plat::overrides().numTasks = tasks; }
void SetFreeResources(unsigned systemPercent, unsigned gdiPercent, unsigned userPercent) {
    plat::overrides().freeResources = plat::FreeResources{systemPercent, gdiPercent, userPercent};
}
// ok is stored beside the figures, so a non-null override can still carry false.
void SetMemManInfo(uint32_t swapFilePages, uint16_t pageSize, bool ok) {
    plat::overrides().memMan = plat::MemManFigures{swapFilePages, pageSize, ok};
}
void SetBiosMemorySize(unsigned kilobytes) { plat::overrides().biosKb = kilobytes; }
// An empty root brings back /proc.
void SetProcRoot(const std::string& root) { plat::overrides().procRoot = root; }
void SetModulePath(const std::string& path) { plat::overrides().modulePath = path; }
void SetInstallFolders(const std::vector<std::string>& folders) {
    plat::overrides().installFolders = folders;
}

}  // namespace plat_test
