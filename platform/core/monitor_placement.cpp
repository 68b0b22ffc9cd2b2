// Saved placements held to the monitors' work areas (see the header).
#include "platform/core/monitor_placement.h"

#include <algorithm>
#include <climits>

namespace plat {
namespace {

// The gap between two ranges along one axis; 0 where they overlap.
long long gap(int a0, int a1, int b0, int b1) {
    // Widened before subtracting, since the distance from -2000000000 to 2000000000 does not fit
    // an int.
    if (a1 <= b0) return static_cast<long long>(b0) - a1;
    if (b1 <= a0) return static_cast<long long>(a0) - b1;
    return 0;
}

int clampTo(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

bool titleBarShown(const ScreenRect& window, int titleHeight,
                   const std::vector<ScreenRect>& workAreas) {
    // Without the minimum, a title height under kGrabHeight could never pass the height test
    // below.
    const int bandBottom = window.top + std::max(titleHeight, kGrabHeight);
    for (const ScreenRect& area : workAreas) {
        // Negative when the two lie apart, so one comparison rejects both a miss and too thin an
        // overlap.
        const int w = std::min(window.right, area.right) - std::max(window.left, area.left);
        const int h = std::min(bandBottom, area.bottom) - std::max(window.top, area.top);
        if (w >= kGrabWidth && h >= kGrabHeight) return true;
    }
    return false;
}

ScreenRect placeOnMonitors(const ScreenRect& window, int titleHeight,
                           const std::vector<ScreenRect>& workAreas) {
    if (workAreas.empty() || titleBarShown(window, titleHeight, workAreas)) return window;
    const ScreenRect* nearest = nullptr;
    long long best = LLONG_MAX;
    for (const ScreenRect& area : workAreas) {
        if (area.width() <= 0 || area.height() <= 0) continue;
        const long long dx = gap(window.left, window.right, area.left, area.right);
        const long long dy = gap(window.top, window.bottom, area.top, area.bottom);
        // Squared, which orders distances the same without a root; 0 when the window overlaps the
        // area but its title bar is not shown enough.
        const long long distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            nearest = &area;
        }
    }
    // Every work area was empty, so there is nowhere to move the window.
    if (!nearest) return window;
    // The size is cut first so that right - width is never below left in the clamp. With a work
    // area from 0 to 1920, a window 800 wide at 2500 gets left 1120 and right 1920.
    const int width = std::min(std::max(window.width(), 0), nearest->width());
    const int height = std::min(std::max(window.height(), 0), nearest->height());
    ScreenRect placed;
    placed.left = clampTo(window.left, nearest->left, nearest->right - width);
    placed.top = clampTo(window.top, nearest->top, nearest->bottom - height);
    placed.right = placed.left + width;
    placed.bottom = placed.top + height;
    return placed;
}

}  // namespace plat
