// What the window manager may do with a window follows its style: the
// window type says dialog or not, and a window without a maximise box is
// never left maximised. Most window managers honour the Motif hints and
// the size hints; for those that maximise anyway, the window is asked back
// at once, and put back by hand where that is not enough. What the window
// manager sized meanwhile is never taken as the window's placement.
#include "platform/core/dialog_view.h"
#include "platform/core/events.h"
#include "platform/desktop/desktop_scale.h"
#include "platform/desktop/desktop_state.h"
#include "platform/user.h"

namespace plat {
namespace desk {
namespace {

// How long the window manager has to give the window back before it is
// put back by hand. Meanwhile nothing it says of the window's frame or
// place is taken: its reports of the maximising and of the way back come
// in any order.
constexpr double kGiveBackSeconds = 0.6;
// How often it is asked before the window is mapped anew, and how long the
// window manager may take to let a withdrawn window go.
constexpr int kAsksBeforeRemap = 3;
constexpr double kWithdrawPollSeconds = 0.05;
constexpr int kWithdrawWaits = 40;

void* dataOf(HWND hwnd) { return reinterpret_cast<void*>(static_cast<uintptr_t>(hwnd)); }
TopLevel* topLevelFrom(void* data) {
    return topLevelOf(static_cast<HWND>(reinterpret_cast<uintptr_t>(data)));
}

void giveBackOrPutBack(void* data);
void takeIfItStays(void* data);

void arm(TopLevel& m, bool certain) {
    void* data = dataOf(m.hwnd);
    Fl::remove_timeout(giveBackOrPutBack, data);
    Fl::remove_timeout(takeIfItStays, data);
    Fl::add_timeout(kGiveBackSeconds, certain ? giveBackOrPutBack : takeIfItStays, data);
}

// The window back from the maximising: its frame as the window manager
// has it now, around the placement the platform held all along.
void backToPlacement(TopLevel& m) {
    m.refusingMaximize = false;
    FrameExtents f;
    const Window xid = xidOf(m);
    const bool framed = !frameFromTree() && readFrameExtents(xid, &f);
    const FrameExtents p = screenScale().toProgram(f);
    if (framed && (p.left != m.frame.left || p.right != m.frame.right || p.top != m.frame.top ||
                   p.bottom != m.frame.bottom)) {
        reportFrame(m, f);  // puts the window back, too
        return;
    }
    applyRect(m.hwnd);
}

// Mapped again once the window manager has let it go, with no state that
// it would take up again (but above, if the window is).
void remapWhenWithdrawn(void* data) {
    TopLevel* m = topLevelFrom(data);
    if (!m || displayGone()) return;
    const Window xid = xidOf(*m);
    if (!xid) return;
    if (readWmState(xid) != 0 && ++m->withdrawWaits < kWithdrawWaits) {
        Fl::repeat_timeout(kWithdrawPollSeconds, remapWhenWithdrawn, data);
        return;
    }
    const Atom state = atom("_NET_WM_STATE");
    if (m->topmost) {
        const Atom above = atom("_NET_WM_STATE_ABOVE");
        XChangeProperty(fl_display, xid, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&above), 1);
    } else {
        XDeleteProperty(fl_display, xid, state);
    }
    XMapWindow(fl_display, xid);
    XFlush(fl_display);
    arm(*m, true);
}

void giveBackOrPutBack(void* data) {
    TopLevel* m = topLevelFrom(data);
    if (!m || displayGone()) return;
    const Window xid = xidOf(*m);
    if (!xid) return;
    if (wmMaximized(xid)) {
        if (++m->askedBack < kAsksBeforeRemap) {
            // Still maximised: asked once more, and waited for again.
            askBackFromMaximized(xid);
            arm(*m, true);
            return;
        }
        m->askedBack = 0;
        if (m->hold != PlacementHold::Free) {
            // Never shown where placed: a tiling window manager's tile
            // (i3 marks one that fills the screen maximised). It is left
            // so; the placement it holds the window away from stands.
            m->refusingMaximize = false;
            return;
        }
        // Asked in vain (awesome 4.3 takes no unmaximise from a client):
        // withdrawn and mapped anew, which starts it unmaximised.
        m->withdrawWaits = 0;
        XWithdrawWindow(fl_display, xid, fl_screen);
        XFlush(fl_display);
        Fl::add_timeout(kWithdrawPollSeconds, remapWhenWithdrawn, data);
        return;
    }
    m->askedBack = 0;
    backToPlacement(*m);
}

// A window manager that maximises without saying so (fvwm) gave the window
// a work area's whole height or width: it was asked back; if the window
// stays so, the size was the user's own and is taken.
void takeIfItStays(void* data) {
    TopLevel* m = topLevelFrom(data);
    if (!m || displayGone()) return;
    const Window xid = xidOf(*m);
    RECT client;
    if (!xid || !readClientRect(xid, &client)) return;
    if (wmMaximized(xid)) {
        giveBackOrPutBack(data);
        return;
    }
    m->refusingMaximize = false;
    if (m->shown != ShowState::Normal) return;
    coreUserPlacedWindow(m->hwnd, wholeAround(screenScale().toProgram(client), m->frame));
}

// whole in the program's pixels.
bool fillsAWorkArea(const RECT& whole) {
    for (const ScreenRect& a : screenScale().toProgramWithin(readWorkAreas())) {
        const bool tall = whole.top <= a.top && whole.bottom >= a.bottom;
        const bool wide = whole.left <= a.left && whole.right >= a.right;
        if (tall || wide) return true;
    }
    return false;
}

bool noMaximizeBox(const TopLevel& m) { return !(coreWindowStyle(m.hwnd) & WS_MAXIMIZEBOX); }

void maximizeSeen(TopLevel& m, Window xid, bool certain) {
    m.refusingMaximize = true;
    // Asking back a window that is not maximised changes nothing.
    askBackFromMaximized(xid);
    arm(m, certain);
}

}  // namespace

bool wmMaximized(Window xid) {
    return hasWmState(xid, "_NET_WM_STATE_MAXIMIZED_HORZ") ||
           hasWmState(xid, "_NET_WM_STATE_MAXIMIZED_VERT");
}

void askBackFromMaximized(Window xid) {
    sendRootMessage(xid, "_NET_WM_STATE", 0,
                    static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_HORZ")),
                    static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_VERT")), 1, 0);
}

void maximizeReported(TopLevel& m, Window xid) {
    if (noMaximizeBox(m) && wmMaximized(xid)) maximizeSeen(m, xid, true);
}

bool refuseMaximizedPlacement(TopLevel& m, Window xid, const RECT& whole, bool sized) {
    if (!noMaximizeBox(m)) return false;
    if (m.refusingMaximize) return true;
    if (!sized) return false;
    if (wmMaximized(xid)) {
        maximizeSeen(m, xid, true);
        return true;
    }
    if (fillsAWorkArea(whole)) {
        maximizeSeen(m, xid, false);
        return true;
    }
    return false;
}

bool refuseMaximizedFrame(TopLevel& m, Window xid) {
    if (!noMaximizeBox(m)) return false;
    if (wmMaximized(xid)) maximizeSeen(m, xid, true);
    return m.refusingMaximize;
}

void forgetMaximize(HWND hwnd) {
    Fl::remove_timeout(remapWhenWithdrawn, dataOf(hwnd));
    Fl::remove_timeout(giveBackOrPutBack, dataOf(hwnd));
    Fl::remove_timeout(takeIfItStays, dataOf(hwnd));
}

void setWindowType(Window xid, bool dialog) {
    if (displayGone() || !xid) return;
    const Atom type = atom(dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL");
    XChangeProperty(fl_display, xid, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
}

}  // namespace desk
}  // namespace plat
