// Drawing objects: the handle space, stock objects, pens, brushes and
// bitmaps, selecting and deleting, and the counts tests read.
#include "platform/core/gdi_state.h"
#include "platform/core/test_hooks.h"

namespace plat {
namespace gdi {
namespace {

// Allocated handles; the stock ones sit below.
constexpr HANDLE kFirstHandle = 0x0100;
constexpr HANDLE kLastHandle = 0xFFEF;

bool isLive(HANDLE h) {
    const State& s = state();
    return s.objects.count(h) != 0 || s.dcs.count(h) != 0;
}

void addStock(State& s, int index, Kind kind, uint32_t pixel, bool hollow) {
    Object o;
    o.kind = kind;
    o.stock = true;
    o.pixel = pixel;
    o.hollow = hollow;
    s.objects[static_cast<HANDLE>(kStockBase + index)] = o;
}

void fillStock(State& s) {
    addStock(s, WHITE_BRUSH, Kind::Brush, 0xFFFFFF, false);
    addStock(s, LTGRAY_BRUSH, Kind::Brush, 0xC0C0C0, false);
    addStock(s, GRAY_BRUSH, Kind::Brush, 0x808080, false);
    addStock(s, DKGRAY_BRUSH, Kind::Brush, 0x404040, false);
    addStock(s, BLACK_BRUSH, Kind::Brush, 0x000000, false);
    addStock(s, NULL_BRUSH, Kind::Brush, 0, true);
    addStock(s, WHITE_PEN, Kind::Pen, 0xFFFFFF, false);
    addStock(s, BLACK_PEN, Kind::Pen, 0x000000, false);
    addStock(s, NULL_PEN, Kind::Pen, 0, true);
    Object bitmap;
    bitmap.kind = Kind::Bitmap;
    bitmap.stock = true;
    bitmap.mono = true;
    bitmap.bits.resize(1, 1, 0);
    bitmap.bits.words();  // monochrome pictures hold words
    s.objects[kDefaultBitmap] = bitmap;
}

HGDIOBJ& slotFor(Dc& dc, Kind kind) {
    switch (kind) {
    case Kind::Pen: return dc.pen;
    case Kind::Brush: return dc.brush;
    case Kind::Bitmap: break;
    }
    return dc.bitmap;
}

Object*& objectSlotFor(Dc& dc, Kind kind) {
    switch (kind) {
    case Kind::Pen: return dc.penObject;
    case Kind::Brush: return dc.brushObject;
    case Kind::Bitmap: break;
    }
    return dc.bitmapObject;
}

HANDLE addObject(Object&& o) {
    const HANDLE h = newHandle();
    if (h) state().objects[h] = std::move(o);
    return h;
}

}  // namespace

State makeState() {
    State s;
    s.next = kFirstHandle;
    fillStock(s);
    return s;
}

// A running search, so a freed handle is not handed out again at once.
HANDLE newHandle() {
    State& s = state();
    const int span = kLastHandle - kFirstHandle + 1;
    for (int tried = 0; tried < span; ++tried) {
        const HANDLE h = s.next;
        s.next = h == kLastHandle ? kFirstHandle : static_cast<HANDLE>(h + 1);
        if (!isLive(h)) return h;
    }
    return 0;
}

Object* findObject(HGDIOBJ handle) {
    auto it = state().objects.find(handle);
    return it == state().objects.end() ? nullptr : &it->second;
}

Dc* findDcSlow(HDC handle) {
    State& s = state();
    auto it = s.dcs.find(handle);
    if (it == s.dcs.end()) return nullptr;
    s.lastDc = handle;
    s.lastDcEntry = &it->second;
    return &it->second;
}

void eraseDc(HDC handle) {
    State& s = state();
    if (handle == s.lastDc) s.lastDcEntry = nullptr;
    s.dcs.erase(handle);
}

HGDIOBJ select(Dc& dc, HDC handle, HGDIOBJ object) {
    Object* o = findObject(object);
    if (!o) return 0;
    if (o->kind == Kind::Bitmap) {
        // Bitmaps go into memory contexts only, one context at a time;
        // the stock bitmap is shared by all of them.
        if (dc.window) return 0;
        if (!o->stock && o->owner && o->owner != handle) return 0;
    }
    HGDIOBJ& slot = slotFor(dc, o->kind);
    const HGDIOBJ previous = slot;
    if (previous == object) return previous;
    if (Object* old = findObject(previous)) {
        --old->selections;
        if (old->kind == Kind::Bitmap && !old->stock) old->owner = 0;
    }
    slot = object;
    objectSlotFor(dc, o->kind) = o;
    ++o->selections;
    if (o->kind == Kind::Bitmap && !o->stock) o->owner = handle;
    return previous;
}

void deselectAll(Dc& dc) {
    for (HGDIOBJ* slot : {&dc.pen, &dc.brush, &dc.bitmap}) {
        if (Object* o = findObject(*slot)) {
            --o->selections;
            if (o->kind == Kind::Bitmap && !o->stock) o->owner = 0;
        }
        *slot = 0;
    }
    dc.penObject = dc.brushObject = dc.bitmapObject = nullptr;
}

}  // namespace gdi

void gdiReset() { gdi::state() = gdi::makeState(); }

plat_test::GdiCounts gdiCounts() {
    plat_test::GdiCounts c;
    c.dcs = static_cast<int>(gdi::state().dcs.size());
    for (const auto& entry : gdi::state().objects) {
        if (entry.second.stock) continue;
        switch (entry.second.kind) {
        case gdi::Kind::Pen: ++c.pens; break;
        case gdi::Kind::Brush: ++c.brushes; break;
        case gdi::Kind::Bitmap: ++c.bitmaps; break;
        }
    }
    return c;
}

}  // namespace plat

namespace plat_test {
GdiCounts LiveGdiObjects() { return plat::gdiCounts(); }
}  // namespace plat_test

using namespace plat::gdi;

HGDIOBJ GetStockObject(int index) {
    if (index < WHITE_BRUSH || index > NULL_PEN) return 0;
    return static_cast<HGDIOBJ>(kStockBase + index);
}

// Every style draws solid and every width one pixel wide: the program
// asks for nothing else.
HPEN CreatePen(int, int, COLORREF color) {
    Object o;
    o.kind = Kind::Pen;
    o.pixel = plat::colorToPixel(color);
    return addObject(std::move(o));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    Object o;
    o.kind = Kind::Brush;
    o.pixel = plat::colorToPixel(color);
    return addObject(std::move(o));
}

// Compatible with a window context or a colour memory context: colour;
// with a memory context holding a monochrome bitmap: monochrome. A null
// context stands for the display. Fresh pixels are black.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    bool mono = false;
    if (dc) {
        Dc* d = findDc(dc);
        if (!d) return 0;
        if (!d->window) {
            const Object* b = d->bitmapObject;
            mono = b && b->mono;
        }
    }
    if (width < 0 || height < 0 ||
        static_cast<int64_t>(width) * static_cast<int64_t>(height) > kMaxBitmapPixels)
        return 0;
    Object o;
    o.kind = Kind::Bitmap;
    o.mono = mono;
    o.bits.width = width;
    o.bits.height = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (mono) {
        o.bits.pixels.resize(count);
    } else {
        // The colour pictures hold palette indices; their storage is reused.
        o.bits.useStaticColors();
        o.bits.indices.swap(state().spareIndices);
        o.bits.indices.resize(count);
    }
    o.fillPending = true;  // black, set when first needed
    return addObject(std::move(o));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    Dc* d = findDc(dc);
    return d ? select(*d, dc, object) : 0;
}

BOOL DeleteObject(HGDIOBJ object) {
    const Object* o = findObject(object);
    if (!o || o->stock || o->selections > 0) return FALSE;
    auto it = state().objects.find(object);
    std::vector<uint8_t>& indices = it->second.bits.indices;
    if (it->second.kind == Kind::Bitmap && indices.capacity() <= kMaxSparePixels &&
        indices.capacity() > state().spareIndices.capacity())
        state().spareIndices.swap(indices);
    state().objects.erase(it);
    return TRUE;
}
