// What the window manager may do with a window follows its style: the
// window type says dialog or not, and a window without a maximise box is
// never left maximised. Most window managers honour the Motif hints and
// the size hints; for those that maximise anyway, the window is asked back
// at once, and put back by hand where that is not enough. What the window
// manager sized meanwhile is never taken as the window's placement.
#include "platform/core/dialog_view.h"
#include "platform/core/events.h"
#include "platform/desktop/desktop_state.h"
#include "platform/user.h"

namespace plat {
namespace desk {
namespace {

// How long the window manager has to give the window back before the
// placement is put back by hand.
constexpr double kGiveBackSeconds = 0.5;

void* dataOf(HWND hwnd) { return reinterpret_cast<void*>(static_cast<uintptr_t>(hwnd)); }

void putBackByHand(void* data) {
    const HWND hwnd = static_cast<HWND>(reinterpret_cast<uintptr_t>(data));
    Mirror* m = mirrorOf(hwnd);
    if (!m || displayGone()) return;
    const Window xid = xidOf(*m);
    if (!xid) return;
    // Still maximised: ask once more; either way the window goes back to
    // the placement the platform holds, which the maximising never reached.
    if (wmMaximized(xid)) askBackFromMaximized(xid);
    applyRect(hwnd);
}

}  // namespace

bool wmMaximized(Window xid) {
    return hasWmState(xid, "_NET_WM_STATE_MAXIMIZED_HORZ") ||
           hasWmState(xid, "_NET_WM_STATE_MAXIMIZED_VERT");
}

void askBackFromMaximized(Window xid) {
    sendRootMessage(xid, "_NET_WM_STATE", 0, static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_HORZ")),
                    static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_VERT")), 1, 0);
}

void maximizeReported(Mirror& m, Window xid) {
    if (coreWindowStyle(m.hwnd) & WS_MAXIMIZEBOX) return;
    if (!wmMaximized(xid)) return;
    askBackFromMaximized(xid);
    Fl::remove_timeout(putBackByHand, dataOf(m.hwnd));
    Fl::add_timeout(kGiveBackSeconds, putBackByHand, dataOf(m.hwnd));
}

void forgetMaximize(HWND hwnd) { Fl::remove_timeout(putBackByHand, dataOf(hwnd)); }

void setWindowType(Window xid, bool dialog) {
    if (displayGone() || !xid) return;
    const Atom type = atom(dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL");
    XChangeProperty(fl_display, xid, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
}

}  // namespace desk
}  // namespace plat
