// Frames taken from the window tree, for a window manager that reports no
// _NET_FRAME_EXTENTS (weston's Xwayland): the client's place inside the
// top-level window that holds it. Such a compositor's frame window also
// holds a shadow nobody sees, and it places the frame it draws (not the
// client) at the position asked, whatever the gravity; later moves asked
// by the client it ignores. So the frame's shown part is learnt from where
// the first placement put the client against where it was asked to go,
// and the window is asked to stand where its frame is to show. Nor does
// such a window manager tell the client where it is in its events, so the
// place is asked of the server.
#include <algorithm>

#include "platform/core/events.h"
#include "platform/core/monotonic_clock.h"
#include "platform/desktop/desktop_scale.h"
#include "platform/desktop/desktop_state.h"
#include "platform/user.h"

namespace plat {
namespace desk {
namespace {

bool g_treeMode = false;
// The invisible margin learnt from the first window placed as asked; the
// windows placed elsewhere (dialogs) have the same.
int g_margin = -1;
// How long the first placement may take before the window is taken as it
// stands, and how often it is looked for.
constexpr uint64_t kSettleMs = 5000;
constexpr double kWatchSeconds = 0.1;

void* dataOf(HWND hwnd) { return reinterpret_cast<void*>(static_cast<uintptr_t>(hwnd)); }

struct Tree {
    RECT client{};       // on the screen
    FrameExtents outer;  // the client inside its top-level window
};

bool readTree(Window xid, Tree* out) {
    if (displayGone() || !xid || !readClientRect(xid, &out->client)) return false;
    Window top = xid;
    for (int depth = 0; depth < 16; ++depth) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(fl_display, top, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (!parent || parent == root) break;
        top = parent;
    }
    out->outer = FrameExtents{};
    if (top == xid) return true;  // not framed
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(fl_display, top, &root, &x, &y, &width, &height, &border, &depth))
        return false;
    out->outer.left = out->client.left - x;
    out->outer.top = out->client.top - y;
    out->outer.right = x + static_cast<int>(width) - out->client.right;
    out->outer.bottom = y + static_cast<int>(height) - out->client.bottom;
    return true;
}

FrameExtents lessMargin(const FrameExtents& f, int margin) {
    FrameExtents shown;
    shown.left = std::max(0, f.left - margin);
    shown.right = std::max(0, f.right - margin);
    shown.top = std::max(0, f.top - margin);
    shown.bottom = std::max(0, f.bottom - margin);
    return shown;
}

void settle(TopLevel& m, const Tree& tree) {
    m.treeSettled = true;
    Fl::remove_timeout(watchFirstPlacement, dataOf(m.hwnd));
    const int dx = tree.client.left - m.askedX, dy = tree.client.top - m.askedY;
    FrameExtents shown;
    if (dx > 0 && dy > 0 && dx <= tree.outer.left && dy <= tree.outer.top) {
        // The frame's shown part stands at the asked position: what lies
        // beyond it in the frame window is the shadow.
        const int margin = std::min(tree.outer.left - dx, tree.outer.top - dy);
        g_margin = margin;
        shown = lessMargin(tree.outer, margin);
    } else {
        shown = lessMargin(tree.outer, std::max(g_margin, 0));
    }
    m.treePlacedAsked = !(dx == 0 && dy == 0);
    setGuessedFrame(shown);
    reportFrame(m, shown);
}

}  // namespace

// The window manager places a window some time after mapping it, and
// tells the client nothing: until the place changes, or for a while, the
// tree is looked at again.
void watchFirstPlacement(void* data) {
    TopLevel* m = topLevelOf(static_cast<HWND>(reinterpret_cast<uintptr_t>(data)));
    if (!m || m->treeSettled || displayGone()) return;
    Tree tree;
    if (!readTree(xidOf(*m), &tree)) return;
    const bool moved = tree.client.left != m->treeMapX || tree.client.top != m->treeMapY;
    if (moved || monotonicMs() >= m->treeWatchUntil) {
        settle(*m, tree);
        return;
    }
    Fl::repeat_timeout(kWatchSeconds, watchFirstPlacement, data);
}

bool frameFromTree() { return g_treeMode; }

void useFrameFromTree(bool on) { g_treeMode = on; }

void treeMapped(TopLevel& m) {
    m.treeSettled = false;
    Tree tree;
    if (!readTree(xidOf(m), &tree)) return;
    m.treeMapX = tree.client.left;
    m.treeMapY = tree.client.top;
    m.treeWatchUntil = monotonicMs() + kSettleMs;
    void* data = dataOf(m.hwnd);
    Fl::remove_timeout(watchFirstPlacement, data);
    Fl::add_timeout(kWatchSeconds, watchFirstPlacement, data);
}

void treeConfigured(TopLevel& m) {
    if (!m.mapped || m.shown != ShowState::Normal) return;
    if (!m.treeSettled) return;  // watched until the first placement
    Tree tree;
    if (!readTree(xidOf(m), &tree)) return;
    const WindowInfo info = coreWindowInfo(m.hwnd);
    if (!info.known || info.state != ShowState::Normal) return;
    const RECT& client = info.clientRect;
    const RECT now = screenScale().toProgram(tree.client);
    if (now.left == client.left && now.top == client.top && now.right == client.right &&
        now.bottom == client.bottom)
        return;
    const RECT whole = wholeAround(now, m.frame);
    const bool sized = now.right - now.left != client.right - client.left ||
                       now.bottom - now.top != client.bottom - client.top;
    if (refuseMaximizedPlacement(m, xidOf(m), whole, sized)) return;
    coreUserPlacedWindow(m.hwnd, whole);
}

void treePointerSeen(TopLevel& m, int x, int y) {
    const WindowInfo info = coreWindowInfo(m.hwnd);
    if (!info.known) return;
    const RECT& client = info.clientRect;
    const ScreenScale& scale = screenScale();
    if (client.left != scale.toProgram(x) || client.top != scale.toProgram(y)) treeConfigured(m);
}

void forgetTreeFrame(HWND hwnd) { Fl::remove_timeout(watchFirstPlacement, dataOf(hwnd)); }

}  // namespace desk
}  // namespace plat
