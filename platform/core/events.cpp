// What the backend reports: the window manager's placements, input, the
// end of the session and answered boxes; and what backends may read.
#include <algorithm>

#include "platform/core/dialog_state.h"
#include "platform/core/dialog_view.h"
#include "platform/core/events.h"
#include "platform/core/user_state.h"

namespace plat {
namespace {

// A window whose top-level window has a message box open takes no input.
bool inputBlocked(HWND hwnd) {
    const Window* top = findWindow(topLevelOf(hwnd));
    return !top || top->disabled > 0;
}

}  // namespace

void coreUserPlacedWindow(HWND hwnd, const RECT& windowRect) {
    Window* w = findWindow(hwnd);
    if (!w || (w->style & WS_CHILD) || w->isMessageBox || w->minimized) return;
    queryTrackingLimits(hwnd, true);
    if (!(w = findWindow(hwnd))) return;
    const int asked = windowRect.right - windowRect.left;
    const int askedHeight = windowRect.bottom - windowRect.top;
    const int width =
        std::min<int>(std::max<int>(asked, w->limits.ptMinTrackSize.x), w->limits.ptMaxTrackSize.x);
    const int height = std::min<int>(std::max<int>(askedHeight, w->limits.ptMinTrackSize.y),
                                     w->limits.ptMaxTrackSize.y);
    const FrameExtents f = frameOf(*w);
    RECT client;
    client.left = static_cast<int16_t>(windowRect.left + f.left);
    client.top = static_cast<int16_t>(windowRect.top + f.top);
    client.right =
        static_cast<int16_t>(std::max(windowRect.left + width - f.right, client.left + 0));
    client.bottom =
        static_cast<int16_t>(std::max(windowRect.top + height - f.bottom, client.top + 0));
    placeClient(hwnd, client, true);
    // The window manager must learn that the size was held.
    if (findWindow(hwnd) && (width != asked || height != askedHeight))
        backend().windowRectChanged(hwnd);
}

void coreFrameChanged(HWND hwnd, const FrameExtents& before, const RECT* clientNow) {
    Window* w = findWindow(hwnd);
    if (!w || (w->style & WS_CHILD) || w->isMessageBox || !w->visible) return;
    const FrameExtents now = frameOf(*w);
    const RECT c = w->client;
    RECT whole;
    // The user moved or sized the window after it was framed: that stands,
    // and putting back the platform's older placement would undo it.
    if (clientNow && !w->minimized &&
        (clientNow->left != c.left || clientNow->top != c.top || clientNow->right != c.right ||
         clientNow->bottom != c.bottom)) {
        whole.left = static_cast<int16_t>(clientNow->left - now.left);
        whole.top = static_cast<int16_t>(clientNow->top - now.top);
        whole.right = static_cast<int16_t>(clientNow->right + now.right);
        whole.bottom = static_cast<int16_t>(clientNow->bottom + now.bottom);
        coreUserPlacedWindow(hwnd, whole);
        return;
    }
    whole.left = static_cast<int16_t>(c.left - before.left);
    whole.top = static_cast<int16_t>(c.top - before.top);
    whole.right = static_cast<int16_t>(c.right + before.right);
    whole.bottom = static_cast<int16_t>(c.bottom + before.bottom);
    if (coreIsDialog(hwnd)) {
        whole.right = static_cast<int16_t>(whole.left + now.left + (c.right - c.left) + now.right);
        whole.bottom = static_cast<int16_t>(whole.top + now.top + (c.bottom - c.top) + now.bottom);
    }
    if (!w->minimized) {
        coreUserPlacedWindow(hwnd, whole);
        return;
    }
    // An icon only learns where it will come back to.
    RECT client;
    client.left = static_cast<int16_t>(whole.left + now.left);
    client.top = static_cast<int16_t>(whole.top + now.top);
    client.right = static_cast<int16_t>(std::max(whole.right - now.right, client.left + 0));
    client.bottom = static_cast<int16_t>(std::max(whole.bottom - now.bottom, client.top + 0));
    placeClient(hwnd, client, false);
}

void coreWorkAreasChanged() { keepWindowsOnWorkAreas(); }

void coreUserMinimized(HWND hwnd, bool minimized) {
    const Window* w = findWindow(hwnd);
    if (!w || !w->shownOnce) return;
    setMinimized(hwnd, minimized, false);
}

void coreCloseRequested(HWND hwnd) {
    if (inputBlocked(hwnd)) return;
    // A dialog's close button does what its OK button does: one that did
    // nothing would leave the user no way out but OK.
    if (const HWND ok = dialogOkButton(hwnd)) {
        coreButtonClicked(ok);
        return;
    }
    PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void coreMouse(HWND hwnd, UINT message, int x, int y) {
    if (!findWindow(hwnd) || inputBlocked(hwnd)) return;
    PostMessage(hwnd, message, 0, MAKELPARAM(x, y));
}

void coreKey(HWND hwnd, UINT message, WORD virtualKey, bool shift) {
    if (!findWindow(hwnd) || inputBlocked(hwnd)) return;
    // Repeat count 1; key-down with Alt carries the context bit.
    LPARAM lParam = 1;
    if (shift) lParam |= kKeyShiftBit;
    if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) lParam |= 0x20000000;
    PostMessage(hwnd, message, virtualKey, lParam);
}

void coreFocusChanged(HWND hwnd) {
    if (hwnd && !findWindow(hwnd)) return;
    setFocusWindow(hwnd, false);
    if (!hwnd) user().active = 0;
}

void coreMessageBoxDismissed(HWND box, int result) { answerMessageBox(box, result); }

// coreComboSelected, coreButtonClicked and coreScrollRequest belong to the
// dialog manager (dialog_controls.cpp).

const Surface* coreWindowSurface(HWND hwnd) { return windowSurface(hwnd); }

SurfaceChanges coreTakeSurfaceChanges(HWND hwnd) {
    SurfaceChanges taken;
    if (Surface* s = windowSurface(hwnd)) {
        taken.changed = s->changed;
        taken.exact = s->changed && s->changesExact;
        if (taken.exact) taken.changes = s->changes;
        s->changed = false;
        s->changesExact = false;
    }
    return taken;
}

WindowInfo coreWindowInfo(HWND hwnd) {
    WindowInfo info;
    const Window* w = findWindow(hwnd);
    if (!w) return info;
    info.known = true;
    info.windowRect = windowScreenRect(*w);
    info.clientRect = clientScreenRect(*w);
    info.text = w->text;
    info.state = coreShowState(hwnd);
    return info;
}

ShowState coreShowState(HWND hwnd) {
    const Window* w = findWindow(hwnd);
    if (!w || !w->visible) return ShowState::Hidden;
    return w->minimized ? ShowState::Minimized : ShowState::Normal;
}

std::string coreWindowClass(HWND hwnd) {
    const Window* w = findWindow(hwnd);
    return w ? w->className : std::string();
}

HWND coreWindowOwner(HWND hwnd) {
    const Window* w = findWindow(hwnd);
    return w ? w->owner : HWND(0);
}

bool coreMessageBoxInfo(HWND box, std::string* text, UINT* type) {
    const Window* w = findWindow(box);
    if (!w || !w->isMessageBox) return false;
    if (text) *text = w->boxText;
    if (type) *type = w->boxType;
    return true;
}

}  // namespace plat
