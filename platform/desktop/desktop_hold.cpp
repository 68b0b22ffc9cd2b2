// Whether the window manager lets a window stand where it was placed,
// watched from each map (the decisions: platform/core/placement_hold.h).
// A window manager that has not shown the window where placed within a
// while is asked once more; one that keeps it elsewhere after that holds
// it (tiles it), and its placements are not the user's.
#include <algorithm>

#include "platform/core/events.h"
#include "platform/desktop/desktop_scale.h"
#include "platform/desktop/desktop_state.h"

namespace plat {
namespace desk {
namespace {

// How long a window manager may take to frame a mapped window, and to
// answer the placement asked once more.
constexpr double kWaitSeconds = 1.0;

void* dataOf(HWND hwnd) { return reinterpret_cast<void*>(static_cast<uintptr_t>(hwnd)); }

ScreenRect asScreenRect(const RECT& r) { return ScreenRect{r.left, r.top, r.right, r.bottom}; }

bool placedClient(const TopLevel& m, ScreenRect* out) {
    const WindowInfo info = coreWindowInfo(m.hwnd);
    if (!info.known || info.state != ShowState::Normal) return false;
    *out = asScreenRect(info.clientRect);
    return true;
}

void waitRanOut(void* data) {
    TopLevel* m = topLevelOf(static_cast<HWND>(reinterpret_cast<uintptr_t>(data)));
    if (!m || displayGone() || !m->mapped || m->shown != ShowState::Normal) return;
    const Window xid = xidOf(*m);
    RECT seen{};
    ScreenRect placed;
    if (!xid || !readClientRect(xid, &seen) || !placedClient(*m, &placed)) return;
    const HoldTimeout t = waitOver(m->hold, placed, asScreenRect(screenScale().toProgram(seen)));
    m->hold = t.next;
    if (!t.again) return;
    // Asked straight of the server: FLTK may take the window to stand
    // where it was placed already.
    const ScreenScale& scale = screenScale();
    XMoveResizeWindow(fl_display, xid, scale.toScreen(placed.left), scale.toScreen(placed.top),
                      static_cast<unsigned>(scale.toScreen(std::max(1, placed.width()))),
                      static_cast<unsigned>(scale.toScreen(std::max(1, placed.height()))));
    XFlush(fl_display);
    Fl::add_timeout(kWaitSeconds, waitRanOut, data);
}

}  // namespace

void watchHoldAfterMap(TopLevel& m) {
    m.hold = PlacementHold::Framing;
    void* data = dataOf(m.hwnd);
    Fl::remove_timeout(waitRanOut, data);
    Fl::add_timeout(kWaitSeconds, waitRanOut, data);
}

bool wmPlacementTaken(TopLevel& m, const RECT& seen) {
    ScreenRect placed;
    if (!placedClient(m, &placed)) return false;
    const HoldVerdict v = windowSeen(m.hold, m.framedSinceMap, placed, asScreenRect(seen));
    m.hold = v.next;
    return v.take;
}

void frameTold(TopLevel& m) {
    m.framedSinceMap = true;
    if (m.hold != PlacementHold::Framing && m.hold != PlacementHold::Asking) return;
    RECT seen{};
    if (m.mapped && readClientRect(xidOf(m), &seen))
        wmPlacementTaken(m, screenScale().toProgram(seen));
}

void forgetHold(HWND hwnd) { Fl::remove_timeout(waitRanOut, dataOf(hwnd)); }

}  // namespace desk
}  // namespace plat
