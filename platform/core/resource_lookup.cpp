// Finding the program's resources by name, without regard to case.
#include <cstdint>

#include "platform/core/names.h"
#include "platform/core/program_module.h"
#include "platform/resource.h"

namespace {

bool sameName(const char* a, const char* b) { return a && b && plat::sameNameIgnoringCase(a, b); }

// A name may be a small integer in a pointer's place; none of ours is.
bool usable(const char* name) { return name && reinterpret_cast<uintptr_t>(name) >= 0x10000; }

template <typename T>
const T* findIn(const T* table, int count, const char* name) {
    if (!usable(name) || !table) return nullptr;
    for (int i = 0; i < count; ++i) {
        if (sameName(table[i].name, name)) return &table[i];
    }
    return nullptr;
}

const ResourceTable& resources() { return *plat::programModule().resources; }

}  // namespace

const MenuResource* FindMenuResource(const char* name) {
    return findIn(resources().menus, resources().menuCount, name);
}

const DialogResource* FindDialogResource(const char* name) {
    return findIn(resources().dialogs, resources().dialogCount, name);
}

const BitmapResource* FindBitmapResource(const char* name) {
    return findIn(resources().bitmaps, resources().bitmapCount, name);
}

const IconResource* FindIconResource(const char* name) {
    return findIn(resources().icons, resources().iconCount, name);
}
