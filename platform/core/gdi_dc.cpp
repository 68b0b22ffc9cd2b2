// Device contexts: a window's (drawing on its client surface) and memory
// contexts (drawing on their selected bitmap), and the display's figures.
#include <algorithm>

#include "platform/core/gdi_state.h"
#include "platform/user.h"

namespace plat {
namespace gdi {
namespace {

// A fresh context holds the black pen and the white brush.
HDC addDc(Dc&& dc) {
    const HDC h = newHandle();
    if (!h) return 0;
    Dc& d = state().dcs[h] = std::move(dc);
    select(d, h, GetStockObject(BLACK_PEN));
    select(d, h, GetStockObject(WHITE_BRUSH));
    if (!d.window) select(d, h, kDefaultBitmap);
    return h;
}

}  // namespace

namespace {

// The pending rows set, the fill no longer pending.
void settle(Object& b) {
    fillRowsWith(b.bits, 0, b.liveTop, b.pendingPixel);
    fillRowsWith(b.bits, b.liveBottom, b.bits.height, b.pendingPixel);
    b.fillPending = false;
}

}  // namespace

Target targetFilled(const Dc& dc, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    Target t;
    if (dc.window) {
        t.surface = windowSurface(dc.hwnd);
        return t;
    }
    if (Object* b = dc.bitmapObject) {
        if (b->fillPending) {
            const bool whole =
                left <= 0 && top <= 0 && right >= b->bits.width && bottom >= b->bits.height;
            if (whole) b->fillPending = false;
            else settle(*b);
        }
        t.surface = &b->bits;
        t.mono = b->mono;
    }
    return t;
}

Target targetRowsSet(const Dc& dc, int64_t top, int64_t bottom) {
    Object* b = dc.window ? nullptr : dc.bitmapObject;
    if (!b || !b->fillPending) return targetOf(dc);
    const int first = static_cast<int>(std::max<int64_t>(top, 0));
    const int last = static_cast<int>(std::min<int64_t>(bottom, b->bits.height));
    if (first < last) {
        if (b->liveTop >= b->liveBottom) {
            fillRowsWith(b->bits, first, last, b->pendingPixel);
            b->liveTop = first;
            b->liveBottom = last;
        } else {
            // One band: the rows between it and the new ones are set too.
            if (first < b->liveTop) fillRowsWith(b->bits, first, b->liveTop, b->pendingPixel);
            if (last > b->liveBottom) fillRowsWith(b->bits, b->liveBottom, last, b->pendingPixel);
            b->liveTop = std::min(b->liveTop, first);
            b->liveBottom = std::max(b->liveBottom, last);
        }
    }
    return Target{&b->bits, b->mono};
}

}  // namespace gdi
}  // namespace plat

using namespace plat::gdi;

// Origin at the client area's top-left; drawing is clipped to it because
// the surface is exactly the client area.
HDC GetDC(HWND hwnd) {
    if (!plat::isWindow(hwnd)) return 0;
    Dc dc;
    dc.window = true;
    dc.hwnd = hwnd;
    return addDc(std::move(dc));
}

// The backend is told once, here, so it presents the finished picture
// and never a half-drawn one.
int ReleaseDC(HWND hwnd, HDC dc) {
    Dc* d = findDc(dc);
    if (!d || !d->window || d->hwnd != hwnd) return 0;
    const bool drawn = d->drawn;
    deselectAll(*d);
    eraseDc(dc);
    if (drawn) plat::windowSurfaceDrawn(hwnd);
    return 1;
}

// A null context stands for the display.
HDC CreateCompatibleDC(HDC dc) {
    if (dc && !findDc(dc)) return 0;
    return addDc(Dc());
}

// What stays selected is not freed: it stays alive and counted, and can
// be deleted now that no context holds it.
BOOL DeleteDC(HDC dc) {
    Dc* d = findDc(dc);
    if (!d || d->window) return FALSE;
    deselectAll(*d);
    eraseDc(dc);
    return TRUE;
}

// Every context reports the display, a memory one holding a monochrome
// bitmap included: a copy over the display's resolution relies on it.
int GetDeviceCaps(HDC dc, int index) {
    if (!findDc(dc)) return 0;
    switch (index) {
    case HORZRES:
    case VERTRES: {
        int width = 0, height = 0;
        plat::backend().screenSize(&width, &height);
        return index == HORZRES ? width : height;
    }
    case BITSPIXEL: return 24;
    case NUMCOLORS: return STATIC_COLOR_COUNT;
    default: return 0;
    }
}
