// Small Xlib pieces: atoms, the window manager's client messages and the
// properties it sets or reads (frame extents, WM_STATE, the icon), and the
// display's resources.
#include <X11/Xresource.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/desktop/desktop_state.h"

namespace plat {
namespace desk {
namespace {

// A common window manager frame (title bar above, thin borders), for the
// moment before the window manager has answered.
FrameExtents g_guess{4, 4, 23, 4};

Window rootWindow() { return RootWindow(fl_display, fl_screen); }

}  // namespace

std::vector<long> readProperty(Window xid, Atom property, Atom type, int format, long offset,
                               long length) {
    Atom gotType = 0;
    int gotFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(fl_display, xid, property, offset, length, False, type, &gotType,
                           &gotFormat, &count, &after, &data) == Success &&
        data && gotType == type && gotFormat == format) {
        if (format == 32) {
            const long* v = reinterpret_cast<const long*>(data);
            values.assign(v, v + count);
        } else if (format == 8) {
            values.assign(data, data + count);
        }
    }
    if (data) XFree(data);
    return values;
}

Atom atom(const char* name) {
    static std::map<std::string, Atom> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    const Atom a = XInternAtom(fl_display, name, False);
    cache[name] = a;
    return a;
}

void sendRootMessage(Window xid, const char* type, long l0, long l1, long l2, long l3, long l4) {
    if (displayGone() || !xid) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xid;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(fl_display, rootWindow(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    XFlush(fl_display);
}

void sendWmState(Window xid, bool add, const char* state) {
    // Source 1: a normal application.
    sendRootMessage(xid, "_NET_WM_STATE", add ? 1 : 0, static_cast<long>(atom(state)), 0, 1, 0);
}

bool readFrameExtents(Window xid, FrameExtents* out) {
    if (displayGone() || !xid) return false;
    const std::vector<long> v =
        readProperty(xid, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, 0, 4);
    if (v.size() != 4) return false;
    out->left = static_cast<int>(v[0]);
    out->right = static_cast<int>(v[1]);
    out->top = static_cast<int>(v[2]);
    out->bottom = static_cast<int>(v[3]);
    return true;
}

bool readClientRect(Window xid, RECT* out) {
    if (displayGone() || !xid) return false;
    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(fl_display, xid, &root, &x, &y, &width, &height, &border, &depth))
        return false;
    if (!XTranslateCoordinates(fl_display, xid, root, 0, 0, &x, &y, &child)) return false;
    out->left = static_cast<int16_t>(x);
    out->top = static_cast<int16_t>(y);
    out->right = static_cast<int16_t>(x + static_cast<int>(width));
    out->bottom = static_cast<int16_t>(y + static_cast<int>(height));
    return true;
}

namespace {
struct PlacementScan {
    Window xid;
    bool mapped;
    bool found;
};

Bool scanForPlacement(Display*, XEvent* e, XPointer arg) {
    PlacementScan* scan = reinterpret_cast<PlacementScan*>(arg);
    if (e->type == MapNotify && e->xmap.window == scan->xid) scan->mapped = true;
    if (e->type == ConfigureNotify && e->xconfigure.window == scan->xid && scan->mapped)
        scan->found = true;
    return False;  // looks only; the queue stays as it is
}
}  // namespace

bool placementQueued(Window xid, bool mapped) {
    if (displayGone() || !xid) return false;
    XEventsQueued(fl_display, QueuedAfterReading);
    PlacementScan scan{xid, mapped, false};
    XEvent unused;
    XCheckIfEvent(fl_display, &unused, scanForPlacement, reinterpret_cast<XPointer>(&scan));
    return scan.found;
}

long readWmState(Window xid) {
    if (displayGone() || !xid) return 0;
    const Atom wmState = atom("WM_STATE");
    const std::vector<long> v = readProperty(xid, wmState, wmState, 32, 0, 2);
    return v.empty() ? 0 : v[0];
}

void setNetWmIcon(Window xid, int width, int height, const uint32_t* pixels) {
    if (displayGone() || !xid || width <= 0 || height <= 0) return;
    // Format 32 properties travel as longs in Xlib, whatever their width.
    std::vector<long> data;
    data.reserve(2 + static_cast<size_t>(width) * height);
    data.push_back(width);
    data.push_back(height);
    for (int i = 0; i < width * height; ++i)
        data.push_back(static_cast<long>(0xFF000000u | pixels[i]));
    XChangeProperty(fl_display, xid, atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
    XFlush(fl_display);
}

void setFrameFunctions(Window xid, bool resize, bool minimize, bool maximize, bool systemMenu) {
    if (displayGone() || !xid) return;
    enum { kFunctions = 1, kDecorations = 2 };
    enum { kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32 };
    enum {
        kBorder = 2,
        kResizeHandle = 4,
        kTitle = 8,
        kMenu = 16,
        kMinimizeButton = 32,
        kMaximizeButton = 64
    };
    long hints[5] = {kFunctions | kDecorations, kMove, kBorder | kTitle, 0, 0};
    if (systemMenu) hints[1] |= kClose;
    if (resize) hints[1] |= kResize;
    if (minimize) hints[1] |= kMinimize;
    if (maximize) hints[1] |= kMaximize;
    // The buttons too: some window managers draw those the decorations
    // name and ignore the functions. Without a system menu (a caption and
    // a modal frame) there is nothing to press but the title bar.
    if (systemMenu) hints[2] |= kMenu;
    if (resize) hints[2] |= kResizeHandle;
    if (minimize) hints[2] |= kMinimizeButton;
    if (maximize) hints[2] |= kMaximizeButton;
    const Atom motif = atom("_MOTIF_WM_HINTS");
    XChangeProperty(fl_display, xid, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
}

bool hasWmState(Window xid, const char* state) {
    if (displayGone() || !xid) return false;
    const Atom wanted = atom(state);
    for (long a : readProperty(xid, atom("_NET_WM_STATE"), XA_ATOM, 32, 0, 64))
        if (static_cast<Atom>(a) == wanted) return true;
    return false;
}

std::string xftDpiResource() {
    if (displayGone() || !fl_display) return "";
    // As the server held it when we connected: a later change waits for
    // the next start.
    const char* text = XResourceManagerString(fl_display);
    if (!text) return "";
    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase(text);
    if (!db) return "";
    char* type = nullptr;
    XrmValue value{};
    std::string dpi;
    if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
        dpi.assign(value.addr,
                   value.size && value.addr[value.size - 1] == '\0' ? value.size - 1 : value.size);
    XrmDestroyDatabase(db);
    return dpi;
}

FrameExtents guessedFrame() { return g_guess; }
void setGuessedFrame(const FrameExtents& f) { g_guess = f; }

namespace {
// What the window manager lists in _NET_SUPPORTED; empty without one.
std::vector<Atom> wmSupported() {
    std::vector<Atom> atoms;
    for (long a : readProperty(rootWindow(), atom("_NET_SUPPORTED"), XA_ATOM, 32, 0, 1024))
        atoms.push_back(static_cast<Atom>(a));
    return atoms;
}

// The window manager's name, from its check window; "" without one.
std::string wmName() {
    const std::vector<long> check =
        readProperty(rootWindow(), atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, 0, 1);
    if (check.size() != 1 || !check[0]) return "";
    const std::vector<long> name = readProperty(static_cast<Window>(check[0]), atom("_NET_WM_NAME"),
                                                atom("UTF8_STRING"), 8, 0, 64);
    return std::string(name.begin(), name.end());
}
}  // namespace

// Asks the window manager what frame it would give a window, on a window
// of our own that is never mapped, so the first placement is already right.
void probeFrameExtents() {
    const Window root = rootWindow();
    XSetWindowAttributes attrs{};
    attrs.event_mask = PropertyChangeMask;
    const Window probe = XCreateWindow(fl_display, root, 0, 0, 100, 100, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWEventMask, &attrs);
    sendRootMessage(probe, "_NET_REQUEST_FRAME_EXTENTS", 0, 0, 0, 0, 0);
    // A window manager that knows the request answers at once; one that does
    // not leaves the guess.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    FrameExtents got;
    bool answered = false;
    for (;;) {
        if (readFrameExtents(probe, &got)) {
            g_guess = got;
            answered = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        XEvent e;
        if (XCheckTypedWindowEvent(fl_display, probe, PropertyNotify, &e)) continue;
        pollfd pfd{ConnectionNumber(fl_display), POLLIN, 0};
        ::poll(&pfd, 1, static_cast<int>(left.count()));
    }
    XDestroyWindow(fl_display, probe);
    XFlush(fl_display);
    // A window manager that knows no frame extents at all frames windows
    // all the same: their frames are read from the window tree. So are
    // weston's: the extents it reports (from weston 14 on) take in the
    // shadow round the frame it draws, which nobody sees.
    if (!answered) {
        const std::vector<Atom> supported = wmSupported();
        const bool knowsExtents = std::find(supported.begin(), supported.end(),
                                            atom("_NET_FRAME_EXTENTS")) != supported.end();
        useFrameFromTree(!supported.empty() && (!knowsExtents || wmName() == "Weston WM"));
    }
}

}  // namespace desk
}  // namespace plat
