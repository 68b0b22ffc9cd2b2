// What the window manager reports of the platform's top-level windows: that
// it has taken one, the frame it gave it, and whether it shows it as an
// icon; and our own show-state requests, whose echoes are not its doing.
#include <map>

#include "platform/core/events.h"
#include "platform/core/monotonic_clock.h"
#include "platform/desktop/desktop_scale.h"
#include "platform/desktop/desktop_state.h"
#include "platform/user.h"

namespace plat {
namespace desk {
namespace {

// How long our own show-state request may go unconfirmed before the window
// manager's reports count again.
constexpr uint64_t kExpectMs = 2000;
std::map<HWND, uint64_t> g_expectUntil;

void wmStateReported(TopLevel& m, long state);

// A report read while our request was pending may have been overtaken (the
// property is read when the event is handled, not when it was sent): once
// the wait is over, the window manager's state as it is now counts.
void settleExpectation(void* data) {
    const HWND hwnd = static_cast<HWND>(reinterpret_cast<uintptr_t>(data));
    TopLevel* m = topLevelOf(hwnd);
    if (!m || !m->expecting || displayGone()) return;
    if (monotonicMs() < g_expectUntil[hwnd]) {
        Fl::repeat_timeout(0.1, settleExpectation, data);
        return;
    }
    m->expecting = false;
    const Window xid = xidOf(*m);
    if (xid) wmStateReported(*m, readWmState(xid));
}

void newFrame(TopLevel& m, const FrameExtents& onScreen);

void frameReported(TopLevel& m, const FrameExtents& onScreen) {
    // The frame of a maximised window (often none) is not the one it comes
    // back with.
    if (refuseMaximizedFrame(m, xidOf(m))) return;
    const HWND hwnd = m.hwnd;
    newFrame(m, onScreen);
    // A window already where it was placed may hear nothing more of it.
    if (TopLevel* again = topLevelOf(hwnd)) frameTold(*again);
}

void newFrame(TopLevel& m, const FrameExtents& onScreen) {
    m.frameOnScreen = onScreen;
    const FrameExtents f = screenScale().toProgram(onScreen);
    const bool same = m.frameKnown && f.left == m.frame.left && f.right == m.frame.right &&
                      f.top == m.frame.top && f.bottom == m.frame.bottom;
    m.frameKnown = true;
    if (same) return;
    const FrameExtents before = m.frame;
    m.frame = f;
    writeSizeHints(m);
    const HWND hwnd = m.hwnd;
    // A move or resize by the user that waits behind this report stands: the
    // window is where the server has it now. Without one, the program's own
    // placement is put back (the window manager may have held it to the
    // screen as it mapped it).
    RECT clientNow;
    const Window xid = xidOf(m);
    const bool moved = m.shown == ShowState::Normal && !frameFromTree() &&
                       placementQueued(xid, m.mapped) && readClientRect(xid, &clientNow);
    if (moved) clientNow = screenScale().toProgram(clientNow);
    coreFrameChanged(hwnd, before, moved ? &clientNow : nullptr);
    // An icon is placed when it comes back.
    if (coreShowState(hwnd) == ShowState::Normal) applyRect(hwnd);
}

void wmStateReported(TopLevel& m, long state) {
    if (state != NormalState && state != IconicState) return;
    const bool minimized = state == IconicState;
    if (m.expecting) {
        if (minimized == m.expectMinimized || monotonicMs() > g_expectUntil[m.hwnd]) {
            m.expecting = false;
        }
        if (minimized == m.expectMinimized) return;
        if (m.expecting) return;
    }
    const ShowState core = coreShowState(m.hwnd);
    if (core == ShowState::Hidden) return;
    if ((core == ShowState::Minimized) == minimized) return;
    if (minimized && !(coreWindowStyle(m.hwnd) & WS_MINIMIZEBOX)) {
        // No minimise box (a dialog, which some window managers let be
        // minimised all the same): mapped again, which restores it.
        if (const Window xid = xidOf(m)) XMapWindow(fl_display, xid);
        XFlush(fl_display);
        return;
    }
    m.shown = minimized ? ShowState::Minimized : ShowState::Normal;
    const HWND hwnd = m.hwnd;
    coreUserMinimized(hwnd, minimized);
    if (TopLevel* again = topLevelOf(hwnd)) {
        showIcon(*again, minimized);
        if (!minimized) applyRect(hwnd);
    }
}

// The window manager has taken the window (mapped, or as an icon from the
// start): what waited for it is done now.
void takenByWindowManager(TopLevel& m, Window xid) {
    if (m.mapped) return;
    m.mapped = true;
    m.framedSinceMap = false;
    if (!frameFromTree()) watchHoldAfterMap(m);
    const HWND hwnd = m.hwnd;
    FrameExtents f;
    if (frameFromTree()) {
        treeMapped(m);
    } else if (readFrameExtents(xid, &f)) {
        frameReported(m, f);
    }
    TopLevel* again = topLevelOf(hwnd);
    if (again && again->topmost) sendWmState(xid, true, "_NET_WM_STATE_ABOVE");
}

}  // namespace

void expectShowState(TopLevel& m, bool minimized) {
    m.expecting = true;
    m.expectMinimized = minimized;
    g_expectUntil[m.hwnd] = monotonicMs() + kExpectMs;
    void* data = reinterpret_cast<void*>(static_cast<uintptr_t>(m.hwnd));
    Fl::remove_timeout(settleExpectation, data);
    Fl::add_timeout(kExpectMs / 1000.0 + 0.05, settleExpectation, data);
}

void forgetExpectation(HWND hwnd) {
    g_expectUntil.erase(hwnd);
    Fl::remove_timeout(settleExpectation, reinterpret_cast<void*>(static_cast<uintptr_t>(hwnd)));
}

void reportFrame(TopLevel& m, const FrameExtents& f) { frameReported(m, f); }

int onXEvent(void* event, void*) {
    if (displayGone()) return 0;
    const XEvent* e = static_cast<const XEvent*>(event);
    workAreasEvent(e);
    switch (e->type) {
    case MapNotify:
        if (TopLevel* m = topLevelOfXid(e->xmap.window)) takenByWindowManager(*m, e->xmap.window);
        break;
    case ConfigureNotify:
        // A window manager's own report says where it showed the window
        // then, in screen coordinates: on a busy machine it may have shown
        // it where placed, and the user moved it since.
        if (e->xconfigure.send_event && !frameFromTree()) {
            TopLevel* m = topLevelOfXid(e->xconfigure.window);
            if (m && m->mapped && m->shown == ShowState::Normal) {
                const XConfigureEvent& c = e->xconfigure;
                wmPlacementTaken(*m, screenScale().toProgram(
                                         RECT{static_cast<int16_t>(c.x), static_cast<int16_t>(c.y),
                                              static_cast<int16_t>(c.x + c.width),
                                              static_cast<int16_t>(c.y + c.height)}));
            }
        }
        [[fallthrough]];
    case ReparentNotify:
        if (!frameFromTree()) break;
        if (TopLevel* m = topLevelOfXid(e->type == ConfigureNotify ? e->xconfigure.window
                                                                   : e->xreparent.window))
            treeConfigured(*m);
        break;
    case PropertyNotify: {
        TopLevel* m = topLevelOfXid(e->xproperty.window);
        if (!m) break;
        if (e->xproperty.atom == atom("_NET_FRAME_EXTENTS") && !frameFromTree()) {
            FrameExtents f;
            if (readFrameExtents(e->xproperty.window, &f)) frameReported(*m, f);
        } else if (e->xproperty.atom == atom("_NET_WM_STATE")) {
            maximizeReported(*m, e->xproperty.window);
        } else if (e->xproperty.atom == atom("WM_STATE")) {
            const long state = readWmState(e->xproperty.window);
            if (state == NormalState || state == IconicState) {
                takenByWindowManager(*m, e->xproperty.window);
                if ((m = topLevelOfXid(e->xproperty.window))) wmStateReported(*m, state);
            }
        }
        break;
    }
    default: break;
    }
    return 0;  // FLTK goes on with the event
}

}  // namespace desk
}  // namespace plat
