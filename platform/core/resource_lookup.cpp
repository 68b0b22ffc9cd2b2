// Finding the program's resources by name, without regard to case.
#include <cstdint>

#include "platform/core/names.h"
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

}  // namespace

const MenuResource* FindMenuResource(const char* name) {
    return findIn(ProgramResources.menus, ProgramResources.menuCount, name);
}

const DialogResource* FindDialogResource(const char* name) {
    return findIn(ProgramResources.dialogs, ProgramResources.dialogCount, name);
}

const BitmapResource* FindBitmapResource(const char* name) {
    return findIn(ProgramResources.bitmaps, ProgramResources.bitmapCount, name);
}

const IconResource* FindIconResource(const char* name) {
    return findIn(ProgramResources.icons, ProgramResources.iconCount, name);
}
