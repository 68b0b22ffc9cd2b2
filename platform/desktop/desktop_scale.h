// The program lives in its own pixels, as it was written; on a HiDPI
// screen each of them is shown as a square of scale x scale screen
// pixels. Every coordinate, size and frame that passes between the core
// and the X server is turned here, and nowhere else. No X in here, so the
// mapping is tested alone.
#pragma once

#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/types.h"

namespace plat {
namespace desk {

// Larger would make the gauge's server picture and the screen the program
// sees absurd (768 dpi is already far past any screen sold).
constexpr int kMostScale = 8;

// The scale for a run: WEXA_SCALE (override) when it is a whole number
// from 1 to kMostScale, in digits alone; otherwise Xft.dpi (xftDpi, the
// resource's text, null when not set) over 96, rounded, halves up, from 1
// to kMostScale; 96 dpi when the resource is not set or not a number. An
// override set, not empty, and not taken leaves in *ignored the line to
// tell the user (without the program's name).
int chooseScale(const char* xftDpi, const char* override, std::string* ignored = nullptr);

// Screen pixels from the program's and back, at one scale.
class ScreenScale {
public:
    explicit ScreenScale(int factor = 1) : n_(factor < 1 ? 1 : factor) {}
    int factor() const { return n_; }

    int toScreen(int v) const { return v * n_; }
    // A screen coordinate: the program pixel whose square holds it.
    int toProgram(int v) const { return v >= 0 ? v / n_ : -((-v + n_ - 1) / n_); }
    // A screen size: the program pixels that fit in it, so the picture
    // drawn at that size is never cut (a few screen pixels may be left).
    int sizeToProgram(int v) const { return v > 0 ? v / n_ : 0; }

    POINT toScreen(POINT p) const { return POINT{cast(toScreen(p.x)), cast(toScreen(p.y))}; }
    POINT toProgram(POINT p) const { return POINT{cast(toProgram(p.x)), cast(toProgram(p.y))}; }
    // Rectangles: the corner as a point, the size as a size.
    RECT toScreen(const RECT& r) const {
        return RECT{cast(toScreen(r.left)), cast(toScreen(r.top)), cast(toScreen(r.right)),
                    cast(toScreen(r.bottom))};
    }
    RECT toProgram(const RECT& r) const {
        const int left = toProgram(r.left), top = toProgram(r.top);
        return RECT{cast(left), cast(top), cast(left + sizeToProgram(r.right - r.left)),
                    cast(top + sizeToProgram(r.bottom - r.top))};
    }
    PixelRect toScreen(const PixelRect& r) const {
        return PixelRect{toScreen(r.x), toScreen(r.y), toScreen(r.width), toScreen(r.height)};
    }
    // The window manager's frame, each side rounded up: never thinner
    // for the program than on the screen, so a window that the program
    // keeps on the screen keeps its frame there too.
    FrameExtents toProgram(const FrameExtents& f) const {
        return FrameExtents{up(f.left), up(f.right), up(f.top), up(f.bottom)};
    }
    // Areas the program keeps windows within (work areas): each edge
    // rounded inward, so what it places inside lies inside on the screen.
    std::vector<ScreenRect> toProgramWithin(std::vector<ScreenRect> areas) const {
        for (ScreenRect& a : areas)
            a = ScreenRect{-toProgram(-a.left), -toProgram(-a.top), toProgram(a.right),
                           toProgram(a.bottom)};
        return areas;
    }
    // The screen point for a program point: hint (the pointer, say) when
    // it lies in that point's square, else the square's corner.
    POINT toScreenNear(POINT p, POINT hint) const {
        const POINT back = toProgram(hint);
        return back.x == p.x && back.y == p.y ? hint : toScreen(p);
    }

private:
    int up(int v) const { return v > 0 ? (v + n_ - 1) / n_ : 0; }
    static int16_t cast(int v) { return static_cast<int16_t>(v); }
    int n_;
};

// This run's scale: chosen once the display is open, 1 until then. A
// change of Xft.dpi meanwhile waits for the next start.
extern ScreenScale g_runScale;
inline const ScreenScale& screenScale() { return g_runScale; }
void setScreenScale(int factor);

}  // namespace desk
}  // namespace plat
