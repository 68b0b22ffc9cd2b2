// Painting: one invalid flag per window (an invalid rectangle is always the
// whole client area), begin and end painting.
#include "platform/core/user_state.h"

namespace plat {

// Setting or clearing twice does no harm, since the set holds a handle once.
void setInvalid(Window& w, bool invalid) {
    if (invalid) {
        user().invalidWindows.insert(w.hwnd);
    } else {
        user().invalidWindows.erase(w.hwnd);
    }
}

bool isInvalid(const Window& w) { return user().invalidWindows.count(w.hwnd) > 0; }

}  // namespace plat

using namespace plat;

// A null handle marks every window.
void InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    if (!hwnd) {
        for (auto& entry : user().windows) setInvalid(entry.second, true);
        return;
    }
    if (Window* w = findWindow(hwnd)) setInvalid(*w, true);
}

void ValidateRect(HWND hwnd, const RECT*) {
    if (Window* w = findWindow(hwnd)) setInvalid(*w, false);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = findWindow(hwnd);
    if (!w || !ps) return 0;
    // Cleared before the program draws, so an InvalidateRect made while painting survives and
    // brings another WM_PAINT. A window that never validates keeps getting them, as nextMessage
    // does not clear the flag.
    setInvalid(*w, false);
    ps->fErase = FALSE;
    ps->rcPaint =
        RECT{0, 0, static_cast<int16_t>(w->surface.width), static_cast<int16_t>(w->surface.height)};
    ps->hdc = GetDC(hwnd);
    return ps->hdc;
}

// Validation was done by BeginPaint; only the device context is left to give back.
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) ReleaseDC(hwnd, ps->hdc);
}
