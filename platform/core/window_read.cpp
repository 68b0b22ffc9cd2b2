// Read access for backends beyond what events.cpp offers.
#include "platform/core/events.h"
#include "platform/core/user_state.h"

namespace plat {

DWORD coreWindowStyle(HWND hwnd) {
    const Window* w = findWindow(hwnd);
    return w ? w->style : 0;
}

}  // namespace plat
