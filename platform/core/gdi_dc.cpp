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

Target targetFilled(const Dc& dc, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    Target t;
    if (dc.window) {
        t.surface = windowSurface(dc.hwnd);
        return t;
    }
    if (Object* b = dc.bitmapObject) {
        if (b->blackPending) {
            const bool whole = left <= 0 && top <= 0 && right >= b->bits.width && bottom >= b->bits.height;
            // Black is index 0 of the static colours.
            if (!whole && b->bits.indexed) std::fill(b->bits.indices.begin(), b->bits.indices.end(), uint8_t{0});
            if (!whole && !b->bits.indexed) std::fill(b->bits.pixels.begin(), b->bits.pixels.end(), 0u);
            b->blackPending = false;
        }
        t.surface = &b->bits;
        t.mono = b->mono;
    }
    return t;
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
        case NUMCOLORS: return 20;
        default: return 0;
    }
}
