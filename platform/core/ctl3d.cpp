// The dialog look library: which instances asked for the three-dimensional
// look. The dialog manager asks ctl3dLookFor when it builds a dialog.
#include <map>

#include "platform/ctl3d.h"
#include "platform/core/internal.h"
#include "platform/core/test_hooks.h"

namespace plat {
namespace {

struct Ctl3dState {
    bool registered = false;
    bool subclassing = false;
};

struct Ctl3d {
    std::map<HINSTANCE, Ctl3dState> instances;
    int colorChanges = 0;
};

Ctl3d& ctl3d() {
    static Ctl3d c;
    return c;
}

}  // namespace

bool ctl3dLookFor(HINSTANCE instance) {
    auto it = ctl3d().instances.find(instance);
    return it != ctl3d().instances.end() && it->second.registered && it->second.subclassing;
}

void ctl3dReset() { ctl3d() = Ctl3d(); }

}  // namespace plat

BOOL Ctl3dRegister(HINSTANCE instance) {
    if (!instance) return FALSE;
    plat::ctl3d().instances[instance].registered = true;
    return TRUE;
}

// Subclassing needs a registered instance, as the library's own order does.
BOOL Ctl3dAutoSubclass(HINSTANCE instance) {
    auto& instances = plat::ctl3d().instances;
    auto it = instances.find(instance);
    if (it == instances.end() || !it->second.registered) return FALSE;
    it->second.subclassing = true;
    return TRUE;
}

BOOL Ctl3dUnregister(HINSTANCE instance) {
    auto& instances = plat::ctl3d().instances;
    auto it = instances.find(instance);
    if (it == instances.end() || !it->second.registered) return FALSE;
    instances.erase(it);
    return TRUE;
}

// The look is drawn from the fixed palette, so there is nothing to
// refresh; the count lets tests see that the program passes the change on.
BOOL Ctl3dColorChange() {
    ++plat::ctl3d().colorChanges;
    return TRUE;
}

namespace plat_test {
int Ctl3dColorChangeCount() { return plat::ctl3d().colorChanges; }
}  // namespace plat_test
