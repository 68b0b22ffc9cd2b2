// What the drawing library's files share: the object and context tables,
// one handle space for both, and the surface a context draws on.
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "platform/core/internal.h"
#include "platform/gdi.h"

namespace plat {
namespace gdi {

enum class Kind { Pen, Brush, Bitmap };

struct Object {
    Kind kind = Kind::Pen;
    bool stock = false;
    bool hollow = false;  // the null pen and null brush draw nothing
    uint32_t pixel = 0;   // pen and brush colour, 0x00RRGGBB
    bool mono = false;    // bitmaps: black and white only
    Surface bits;         // bitmaps
    // Bitmaps: while fillPending, the rows outside [liveTop, liveBottom)
    // hold pendingPixel, though their storage is set only when something
    // needs it. A new bitmap is black that way; a fill of it all, the
    // painter's first step on every tick, is too, so a tick's trace sets
    // just the band of rows it crosses, and the copy to the window knows
    // the rest without reading them.
    bool fillPending = false;
    uint32_t pendingPixel = 0;
    int liveTop = 0, liveBottom = 0;
    int selections = 0;  // contexts holding it (stock objects too)
    HDC owner = 0;       // bitmaps: the memory context holding it
};

struct Dc {
    bool window = false;  // from GetDC, else a memory context
    HWND hwnd = 0;
    HGDIOBJ pen = 0, brush = 0, bitmap = 0;
    // The selected objects themselves, so drawing looks nothing up: a
    // selected object cannot be deleted, and the table's entries stay put.
    Object *penObject = nullptr, *brushObject = nullptr, *bitmapObject = nullptr;
    int x = 0, y = 0;    // current position
    bool drawn = false;  // a pixel reached the window since GetDC
};

struct State {
    std::map<HANDLE, Object> objects;  // stock ones included
    std::map<HANDLE, Dc> dcs;
    HANDLE next = 0;  // where the handle search resumes
    // The context last looked up: drawing calls come in runs on one.
    HDC lastDc = 0;
    Dc* lastDcEntry = nullptr;
    // A deleted bitmap's pixel storage, kept for the next one: the painter
    // makes and deletes a window-sized bitmap on every tick.
    std::vector<uint8_t> spareIndices;
};

State makeState();
inline State& state() {
    static State s = makeState();
    return s;
}

// Stock objects live at fixed handles below the allocated range.
constexpr HANDLE kStockBase = 0x0010;      // + the stock index, 0..8
constexpr HANDLE kDefaultBitmap = 0x0019;  // the memory contexts' 1 x 1 monochrome bitmap

// A handle not naming a live object or context; 0 when all are taken.
HANDLE newHandle();
Object* findObject(HGDIOBJ handle);
Dc* findDcSlow(HDC handle);
inline Dc* findDc(HDC handle) {
    State& s = state();
    return handle == s.lastDc && s.lastDcEntry ? s.lastDcEntry : findDcSlow(handle);
}
void eraseDc(HDC handle);

// Puts object into dc in place of the one of its kind; the previous one.
HGDIOBJ select(Dc& dc, HDC handle, HGDIOBJ object);
// Takes every selected object out of dc (the context is going away).
void deselectAll(Dc& dc);

// The pixels a context draws on: the window's client surface or the
// selected bitmap; null when the window is gone.
struct Target {
    Surface* surface = nullptr;
    bool mono = false;
};
// The same for a drawing that sets the pixels of [left, right) x [top,
// bottom): when that is the whole target, a bitmap's pending fill is not
// set first.
Target targetFilled(const Dc& dc, int64_t left, int64_t top, int64_t right, int64_t bottom);
inline Target targetOf(const Dc& dc) {
    // A bitmap already drawn on, the common case, without a call.
    if (!dc.window && dc.bitmapObject && !dc.bitmapObject->fillPending)
        return Target{&dc.bitmapObject->bits, dc.bitmapObject->mono};
    return targetFilled(dc, 0, 0, 0, 0);
}
// The same for a drawing that stays within rows [top, bottom): only those
// rows of a pending fill are set.
Target targetRowsSet(const Dc& dc, int64_t top, int64_t bottom);
inline Target targetRows(const Dc& dc, int64_t top, int64_t bottom) {
    Object* b = dc.window ? nullptr : dc.bitmapObject;
    if (!b) return targetRowsSet(dc, top, bottom);
    // Most of a trace's strokes stay within the rows it has reached, or
    // off the picture (the row below it, where an idle sample lies).
    if (b->fillPending) {
        const int64_t first = std::max<int64_t>(top, 0),
                      last = std::min<int64_t>(bottom, b->bits.height);
        if (first < last && (first < b->liveTop || last > b->liveBottom))
            return targetRowsSet(dc, top, bottom);
    }
    return Target{&b->bits, b->mono};
}
// The target's surface as it stands, a pending fill left pending: for a
// reader that knows what the pending rows hold.
inline Target peekTarget(const Dc& dc) {
    if (dc.window || !dc.bitmapObject) return targetFilled(dc, 0, 0, 0, 0);
    return Target{&dc.bitmapObject->bits, dc.bitmapObject->mono};
}
// Sets rows [top, bottom) of the surface to one colour.
void fillRowsWith(Surface& s, int top, int bottom, uint32_t pixel);

// A colour as it lands on a target: on a monochrome one, white stays
// white and every other colour is black.
inline uint32_t onTarget(uint32_t pixel, bool mono) {
    if (!mono) return pixel & 0x00FFFFFFu;
    return (pixel & 0x00FFFFFFu) == 0x00FFFFFFu ? 0x00FFFFFFu : 0;
}

// Largest spare storage kept, in pixels (256 KiB), so a big picture's is
// not held for the rest of the run.
constexpr size_t kMaxSparePixels = 256 * 1024;

// Largest bitmap made, in pixels; beyond it creation fails.
constexpr int64_t kMaxBitmapPixels = 16 * 1024 * 1024;

}  // namespace gdi
}  // namespace plat
