// The monitors' work areas: XRandR's monitors (the whole screen where it
// names none), each less what the window manager's work area leaves out
// (panels and docks); and their changes while the program runs.
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "platform/core/events.h"
#include "platform/desktop/desktop_state.h"

namespace plat {
namespace desk {
namespace {

std::vector<ScreenRect> monitors() {
    std::vector<ScreenRect> found;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XRRQueryExtension(fl_display, &eventBase, &errorBase) &&
        XRRQueryVersion(fl_display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5))) {
        int count = 0;
        XRRMonitorInfo* info =
            XRRGetMonitors(fl_display, RootWindow(fl_display, fl_screen), True, &count);
        for (int i = 0; info && i < count; ++i) {
            if (info[i].width > 0 && info[i].height > 0)
                found.push_back(ScreenRect{info[i].x, info[i].y, info[i].x + info[i].width,
                                           info[i].y + info[i].height});
        }
        if (info) XRRFreeMonitors(info);
    }
    if (found.empty())
        found.push_back(ScreenRect{0, 0, DisplayWidth(fl_display, fl_screen),
                                   DisplayHeight(fl_display, fl_screen)});
    return found;
}

long rootCardinal(const char* name, long fallback) {
    const std::vector<long> v =
        readProperty(RootWindow(fl_display, fl_screen), atom(name), XA_CARDINAL, 32, 0, 1);
    return v.size() == 1 ? v[0] : fallback;
}

// The window manager's work area on the current desktop; false without one.
bool workArea(ScreenRect* out) {
    const long desktop = rootCardinal("_NET_CURRENT_DESKTOP", 0);
    const std::vector<long> v = readProperty(
        RootWindow(fl_display, fl_screen), atom("_NET_WORKAREA"), XA_CARDINAL, 32, desktop * 4, 4);
    if (v.size() != 4) return false;
    *out = ScreenRect{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[0] + v[2]),
                      static_cast<int>(v[1] + v[3])};
    return out->width() > 0 && out->height() > 0;
}

int g_randrEventBase = -1;

// The window manager updates its work area after the monitors change, and
// both come in bursts: the windows are looked at once things are quiet.
constexpr double kQuietSeconds = 0.2;

void workAreasSettled(void*) {
    if (!displayGone()) coreWorkAreasChanged();
}

}  // namespace

void watchWorkAreas() {
    const Window root = RootWindow(fl_display, fl_screen);
    int errorBase = 0;
    if (XRRQueryExtension(fl_display, &g_randrEventBase, &errorBase))
        XRRSelectInput(fl_display, root, RRScreenChangeNotifyMask);
    else g_randrEventBase = -1;
    // Added to what FLTK listens for on the root window, not put instead.
    XWindowAttributes attrs;
    const long had = XGetWindowAttributes(fl_display, root, &attrs) ? attrs.your_event_mask : 0;
    XSelectInput(fl_display, root, had | StructureNotifyMask | PropertyChangeMask);
}

void workAreasEvent(const XEvent* e) {
    const Window root = RootWindow(fl_display, fl_screen);
    bool changed = false;
    if (g_randrEventBase >= 0 && e->type == g_randrEventBase + RRScreenChangeNotify) {
        // Xlib's idea of the screen's size follows.
        XRRUpdateConfiguration(const_cast<XEvent*>(e));
        changed = true;
    } else if (e->type == ConfigureNotify && e->xconfigure.window == root) {
        changed = true;
    } else if (e->type == PropertyNotify && e->xproperty.window == root &&
               e->xproperty.atom == atom("_NET_WORKAREA")) {
        changed = true;
    }
    if (!changed) return;
    Fl::remove_timeout(workAreasSettled);
    Fl::add_timeout(kQuietSeconds, workAreasSettled);
}

std::vector<ScreenRect> readWorkAreas() {
    std::vector<ScreenRect> areas = monitors();
    ScreenRect work;
    if (displayGone() || !workArea(&work)) return areas;
    // Each monitor is cut to its overlap with the one work area: a monitor from 1920,0 to
    // 3840,1080 and a work area from 0,30 to 3840,1080 leave 1920,30 to 3840,1080.
    for (ScreenRect& a : areas) {
        const ScreenRect cut{std::max(a.left, work.left), std::max(a.top, work.top),
                             std::min(a.right, work.right), std::min(a.bottom, work.bottom)};
        // A monitor the work area misses keeps its whole area.
        if (cut.width() > 0 && cut.height() > 0) a = cut;
    }
    return areas;
}

}  // namespace desk
}  // namespace plat
