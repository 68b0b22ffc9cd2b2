// The default window procedure: system commands, the system menu opened
// from the mouse or the keyboard, and the defaults every window gets.
#include "platform/core/user_state.h"

using namespace plat;

namespace {

void openSystemMenuAtClient(HWND hwnd, int x, int y) {
    const Window* w = findWindow(hwnd);
    if (!w) return;
    const RECT c = clientScreenRect(*w);
    openSystemMenu(hwnd, c.left + x, c.top + y);
}

LRESULT systemCommand(HWND hwnd, WPARAM command) {
    switch (command & 0xFFF0) {
    case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    case SC_MOVE: backend().beginMove(hwnd); break;
    case SC_SIZE:
        if (!IsIconic(hwnd)) backend().beginSize(hwnd);
        break;
    default: break;  // SC_MAXIMIZE among them: these windows do not maximise
    }
    return 0;
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND: return systemCommand(hwnd, wParam);
    case WM_RBUTTONUP: {
        const Window* w = findWindow(hwnd);
        if (!w || (w->style & WS_CHILD)) return 0;
        const int x = static_cast<int16_t>(LOWORD(lParam));
        const int y = static_cast<int16_t>(HIWORD(lParam));
        if (x >= 0 && y >= 0 && x < w->surface.width && y < w->surface.height)
            openSystemMenuAtClient(hwnd, x, y);
        return 0;
    }
    case WM_KEYDOWN:
        if ((wParam == VK_F10 && keyWithShift(lParam)) || wParam == VK_APPS)
            openSystemMenuAtClient(topLevelOf(hwnd), 0, 0);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_SPACE) openSystemMenuAtClient(topLevelOf(hwnd), 0, 0);
        return 0;
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_GETMINMAXINFO:  // the core filled in the defaults before asking
    default: return 0;
    }
}
