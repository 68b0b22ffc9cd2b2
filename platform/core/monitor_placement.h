// Where a saved placement opens: exactly where it was, when a monitor shows
// enough of its title bar to grab it; otherwise on the nearest monitor's
// work area, so that a file from a larger screen, or from a monitor since
// unplugged, never opens the window where nobody can see or reach it.
#pragma once

#include <vector>

namespace plat {

// A rectangle in screen pixels, in plain ints: a placement from a file may
// lie far enough out that its 16-bit edges would wrap.
struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const ScreenRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// How much of the title bar a work area must show for the window to be
// reachable: enough to grab it with the pointer.
constexpr int kGrabWidth = 32;
constexpr int kGrabHeight = 8;

// Whether some work area shows kGrabWidth x kGrabHeight of the title bar,
// the band titleHeight pixels high (at least kGrabHeight) at the window's top.
bool titleBarShown(const ScreenRect& window, int titleHeight,
                   const std::vector<ScreenRect>& workAreas);

// window where it is when its title bar is shown; otherwise moved onto the
// nearest work area (the first of equals), keeping its size where it fits
// and shrunk to the work area where it does not. No work areas: unchanged.
ScreenRect placeOnMonitors(const ScreenRect& window, int titleHeight,
                           const std::vector<ScreenRect>& workAreas);

}  // namespace plat
