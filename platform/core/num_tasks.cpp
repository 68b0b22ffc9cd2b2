// The number of tasks: processes, one numeric entry of /proc each.
#include <dirent.h>

#include "platform/core/internal.h"
#include "platform/core/test_hooks.h"
#include "platform/kernel.h"

namespace {

bool allDigits(const char* name) {
    if (!*name) return false;
    for (; *name; ++name)
        if (*name < '0' || *name > '9') return false;
    return true;
}

}  // namespace

// 0 when /proc cannot be listed. The count saturates at the 16-bit
// limit rather than wrapping to a small number.
UINT GetNumTasks() {
    if (const unsigned* set = plat::numTasksOverride()) return *set > 0xFFFF ? 0xFFFF : *set;
    DIR* dir = opendir(plat::procPath("").c_str());
    if (!dir) return 0;
    unsigned count = 0;
    while (const dirent* entry = readdir(dir)) {
        if (allDigits(entry->d_name) && ++count == 0xFFFF) break;
    }
    closedir(dir);
    return static_cast<UINT>(count);
}
