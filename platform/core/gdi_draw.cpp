// Drawing: the current position and lines, pattern fills, block copies
// and single pixels. Everything is clipped to the target pixel by pixel,
// so no coordinate, however far off, reaches outside a surface.
#include <algorithm>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

#include "platform/core/gdi_state.h"

using namespace plat::gdi;

namespace {

constexpr COLORREF kInvalidColor = 0xFFFFFFFF;

COLORREF toColorRef(uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
}

// The half-open range [*first, *last) of i in [0, count) for which
// origin + step * i lies in [0, limit); step is +1 or -1.
void clipSteps(int64_t origin, int step, int64_t limit, int64_t count, int64_t* first,
               int64_t* last) {
    int64_t lo, hi;
    if (step > 0) {
        lo = -origin;
        hi = limit - origin;
    } else {
        lo = origin - limit + 1;
        hi = origin + 1;
    }
    *first = std::max<int64_t>(lo, 0);
    *last = std::min<int64_t>(hi, count);
}

// A window context notes that drawing reached its window.
void noteDrawn(Dc& dc) {
    if (dc.window) dc.drawn = true;
}

// A run of one value. Bytes go sixteen at a time, four such a step: as fast as the C
// library's string instruction for long runs, which callgrind, where the
// tick's cost is counted, counts byte by byte.
void fillRun(uint8_t* out, uint8_t* end, uint8_t value) {
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    for (; end - out >= 64; out += 64) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), v);
    }
    for (; end - out >= 16; out += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
#endif
    std::fill(out, end, value);
}

void fillRun(uint32_t* out, uint32_t* end, uint32_t value) { std::fill(out, end, value); }

template <typename Pixel>
void fillRows(Pixel* base, int64_t width, int64_t left, int64_t top, int64_t right, int64_t bottom,
              Pixel value) {
    if (left == 0 && right == width) {
        // Whole rows lie end to end: one run.
        fillRun(base + top * width, base + bottom * width, value);
        return;
    }
    for (int64_t y = top; y < bottom; ++y)
        fillRun(base + y * width + left, base + y * width + right, value);
}

// Fills the rectangle, clipped, with one pixel value; true if any pixel
// was set.
bool fill(plat::Surface& s, int64_t left, int64_t top, int64_t right, int64_t bottom,
          uint32_t pixel) {
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, s.width);
    bottom = std::min<int64_t>(bottom, s.height);
    if (left >= right || top >= bottom) return false;
    s.noteChanged();
    const int index = s.indexOf(pixel);
    if (index >= 0) {
        fillRows(s.indices.data(), s.width, left, top, right, bottom, static_cast<uint8_t>(index));
        return true;
    }
    fillRows(s.words(), s.width, left, top, right, bottom, pixel);
    return true;
}

}  // namespace

namespace plat {
namespace gdi {

void fillRowsWith(Surface& s, int top, int bottom, uint32_t pixel) {
    fill(s, 0, top, s.width, bottom, pixel);
}

}  // namespace gdi
}  // namespace plat

namespace {

// The storage a drawing of one colour writes: the surface's index of the
// colour, or its words when the colour has no index there.
struct Ink {
    uint8_t* indices = nullptr;
    uint32_t* words = nullptr;
    uint8_t index = 0;
    uint32_t pixel = 0;
    void put(size_t at) const {
        if (indices) indices[at] = index;
        else words[at] = pixel;
    }
};

Ink inkFor(plat::Surface& s, uint32_t pixel) {
    Ink ink;
    ink.pixel = pixel;
    const int index = s.indexOf(pixel);
    if (index >= 0) {
        ink.indices = s.indices.data();
        ink.index = static_cast<uint8_t>(index);
    } else {
        ink.words = s.words();
    }
    return ink;
}

// Steps a line whose pixels all lie inside, by pointer.
template <typename Pixel>
void stepInside(Pixel* out, ptrdiff_t alongStep, ptrdiff_t acrossStep, int64_t n, int64_t remainder,
                int64_t twoMinor, int64_t twoN, Pixel value) {
    for (int64_t i = 0; i < n; ++i) {
        *out = value;
        out += alongStep;
        remainder += twoMinor;
        if (remainder >= twoN) {
            remainder -= twoN;
            out += acrossStep;
        }
    }
}

// A steep line at most one column across (the graph's strokes between
// neighbouring columns, and its bars): the steps up to the middle lie in
// the start column, the rest in the next one, so each is a plain run down
// or up a column. Step i leaves the start column once 2i + n - 1 >= 2n.
template <typename Pixel>
void stepSteep(Pixel* out, ptrdiff_t rowStep, ptrdiff_t across, int64_t n, Pixel value) {
    const int64_t first = across ? std::min(n, n / 2 + 1) : n;
    for (Pixel* end = out + first * rowStep; out != end; out += rowStep) *out = value;
    out += across;
    for (Pixel* end = out + (n - first) * rowStep; out != end; out += rowStep) *out = value;
}

// Both ends inside, so every pixel between is: stepped by pointer without
// a check per pixel. Step 0 has offset 0 and remainder n - 1, so no
// division is needed either.
template <typename Pixel>
void lineInside(Pixel* base, int64_t width, int64_t x0, int64_t y0, int64_t x, int64_t y,
                Pixel value) {
    const int64_t adx = x >= x0 ? x - x0 : x0 - x, ady = y >= y0 ? y - y0 : y0 - y;
    const bool xMajor = adx >= ady;
    const int64_t n = xMajor ? adx : ady;
    const ptrdiff_t xStep = x < x0 ? -1 : 1;
    const ptrdiff_t yStep = y < y0 ? -static_cast<ptrdiff_t>(width) : static_cast<ptrdiff_t>(width);
    Pixel* out = base + static_cast<size_t>(y0 * width + x0);
    if (!xMajor && adx <= 1) {
        stepSteep(out, yStep, adx ? xStep : 0, n, value);
        return;
    }
    stepInside(out, xMajor ? xStep : yStep, xMajor ? yStep : xStep, n, n - 1,
               2 * (xMajor ? ady : adx), 2 * n, value);
}

// A line with an end outside the target: only its steps inside are set.
__attribute__((noinline)) void lineClipped(Dc& d, const Target& t, int64_t x0, int64_t y0,
                                           int64_t x, int64_t y) {
    const int64_t width = t.surface->width;
    const int64_t dx = x - x0, dy = y - y0;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    const int64_t n = major < 0 ? -major : major;
    if (n == 0) return;
    const int64_t minorLength = minor < 0 ? -minor : minor;
    const int majorStep = major < 0 ? -1 : 1, minorStep = minor < 0 ? -1 : 1;
    const int64_t majorOrigin = xMajor ? x0 : y0, minorOrigin = xMajor ? y0 : x0;
    const int64_t majorLimit = xMajor ? t.surface->width : t.surface->height;
    const int64_t minorLimit = xMajor ? t.surface->height : t.surface->width;

    int64_t first, last;
    clipSteps(majorOrigin, majorStep, majorLimit, n, &first, &last);
    const uint32_t pixel = onTarget(d.penObject->pixel, t.mono);
    bool any = false;
    // Lines within a few screens need no 128-bit arithmetic, which costs a
    // library call per pixel.
    const bool narrow = n < (int64_t{1} << 30) && minorLength < (int64_t{1} << 30);
    // The narrow offset, floor((2 i |dminor| + n - 1) / 2n), kept as a
    // quotient and remainder that each step advances without a division.
    const int64_t twoN = 2 * n, twoMinor = 2 * minorLength;
    int64_t quotient = 0, remainder = 0;
    if (narrow && first < last) {
        const int64_t start = 2 * first * minorLength + n - 1;
        quotient = start / twoN;
        remainder = start % twoN;
    }
    const Ink ink = inkFor(*t.surface, pixel);
    if (narrow && first < last) {
        // The minor offset only grows along the line: when the first and
        // the last step left inside the major range are inside the minor
        // one too, so is every step between (a graph's line to a sample
        // on the row below the picture).
        const int64_t lastOffset = (2 * (last - 1) * minorLength + n - 1) / twoN;
        const int64_t m0 = minorOrigin + minorStep * quotient,
                      m1 = minorOrigin + minorStep * lastOffset;
        if (m0 >= 0 && m0 < minorLimit && m1 >= 0 && m1 < minorLimit) {
            const int64_t along = majorOrigin + majorStep * first;
            const size_t start =
                static_cast<size_t>(xMajor ? m0 * width + along : along * width + m0);
            const ptrdiff_t alongStep =
                xMajor ? majorStep : majorStep * static_cast<ptrdiff_t>(width);
            const ptrdiff_t acrossStep =
                xMajor ? minorStep * static_cast<ptrdiff_t>(width) : minorStep;
            if (ink.indices)
                stepInside(ink.indices + start, alongStep, acrossStep, last - first, remainder,
                           twoMinor, twoN, ink.index);
            else
                stepInside(ink.words + start, alongStep, acrossStep, last - first, remainder,
                           twoMinor, twoN, ink.pixel);
            t.surface->noteChanged();
            noteDrawn(d);
            return;
        }
    }
    for (int64_t i = first; i < last; ++i) {
        int64_t offset;
        if (narrow) {
            offset = quotient;
            remainder += twoMinor;  // at most 2n: the minor axis is the shorter
            if (remainder >= twoN) {
                remainder -= twoN;
                ++quotient;
            }
        } else {
            // Wide enough for the products of far-off coordinates.
            const __int128 twice = static_cast<__int128>(2) * i * minorLength;
            offset = static_cast<int64_t>((twice + n - 1) / (2 * static_cast<__int128>(n)));
        }
        const int64_t m = minorOrigin + minorStep * offset;
        if (m < 0 || m >= minorLimit) continue;
        const int64_t along = majorOrigin + majorStep * i;
        const int64_t px = xMajor ? along : m, py = xMajor ? m : along;
        ink.put(static_cast<size_t>(py * width + px));
        any = true;
    }
    if (any) {
        t.surface->noteChanged();
        noteDrawn(d);
    }
}

}  // namespace

DWORD MoveTo(HDC dc, int x, int y) {
    Dc* d = findDc(dc);
    if (!d) return 0;
    const DWORD previous = static_cast<DWORD>(MAKELONG(d->x, d->y));
    d->x = x;
    d->y = y;
    return previous;
}

// The walk: n = the larger of |dx| and |dy| steps along that (major) axis,
// x when they are equal. Step i (0 <= i < n) sets the pixel at major offset
// i and minor offset round(i * |dminor| / |dmajor|), a half rounding toward
// the start point; the end pixel (step n) is never set. So a vertical or
// horizontal line sets the n pixels from its start up to its end, and every
// line is connected and the same on every call.
BOOL LineTo(HDC dc, int x, int y) {
    Dc* d = findDc(dc);
    if (!d) return FALSE;
    const int64_t x0 = d->x, y0 = d->y;
    d->x = x;
    d->y = y;
    const Object* pen = d->penObject;
    if (!pen || pen->hollow) return TRUE;
    // Every pixel of the line lies in the rows between its ends.
    const Target t = targetRows(*d, std::min<int64_t>(y0, y), std::max<int64_t>(y0, y) + 1);
    if (!t.surface) return TRUE;

    const int64_t width = t.surface->width, height = t.surface->height;
    if (x0 >= 0 && x0 < width && y0 >= 0 && y0 < height && x >= 0 && x < width && y >= 0 &&
        y < height) {
        if (x == x0 && y == y0) return TRUE;
        const Ink ink = inkFor(*t.surface, onTarget(pen->pixel, t.mono));
        if (ink.indices) lineInside(ink.indices, width, x0, y0, int64_t{x}, int64_t{y}, ink.index);
        else lineInside(ink.words, width, x0, y0, int64_t{x}, int64_t{y}, ink.pixel);
        t.surface->noteChanged();
        noteDrawn(*d);
        return TRUE;
    }
    // A line's pixels lie between its ends on both axes: with both ends
    // beyond one edge, none is inside (a graph's idle row below the picture).
    if ((x0 < 0 && x < 0) || (y0 < 0 && y < 0) || (x0 >= width && x >= width) ||
        (y0 >= height && y >= height))
        return TRUE;
    lineClipped(*d, t, x0, y0, x, y);
    return TRUE;
}

// A negative width or height reaches left of x or above y.
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    Dc* d = findDc(dc);
    if (!d) return FALSE;
    uint32_t pixel;
    switch (rop) {
    case BLACKNESS: pixel = 0; break;
    case WHITENESS: pixel = 0xFFFFFF; break;
    case PATCOPY: {
        const Object* brush = d->brushObject;
        if (!brush) return FALSE;
        if (brush->hollow) return targetOf(*d).surface ? TRUE : FALSE;
        pixel = brush->pixel;
        break;
    }
    default: return FALSE;
    }
    int64_t left = x, top = y, right = static_cast<int64_t>(x) + width,
            bottom = static_cast<int64_t>(y) + height;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // A fill of a whole colour bitmap, the painter's first step on every
    // tick, is left pending: its next steps set only the rows they cross.
    if (Object* b = d->window ? nullptr : d->bitmapObject) {
        plat::Surface& bits = b->bits;
        const uint32_t ink = onTarget(pixel, b->mono);
        if (bits.indexed && bits.width > 0 && bits.height > 0 && left <= 0 && top <= 0 &&
            right >= bits.width && bottom >= bits.height && bits.indexOf(ink) >= 0) {
            b->fillPending = true;
            b->pendingPixel = ink;
            b->liveTop = b->liveBottom = 0;
            bits.noteChanged();
            return TRUE;
        }
    }
    const Target t = targetFilled(*d, left, top, right, bottom);
    if (!t.surface) return FALSE;
    if (fill(*t.surface, left, top, right, bottom, onTarget(pixel, t.mono))) noteDrawn(*d);
    return TRUE;
}

namespace {

// A source's fill still pending: its rows outside [liveTop, liveBottom)
// all hold index value, whatever their storage says.
struct PendingRows {
    bool pending = false;
    uint8_t value = 0;
    int liveTop = 0, liveBottom = 0;
};

// Copies rows of indices from one surface onto another with the same
// colour table, in place. When the copy covers the whole of a target whose
// last changes the backend has taken, each row is compared with the old
// one just before it is overwritten, so the backend learns what changed
// without a pass of its own; a row found the same is left as it is, so a
// quiet graph's rows are read, not written again. A pending source (whole
// copies only) gives its pending rows as one value, and the rows the
// target is known to hold that value in already are not read at all.
void copyIndices(plat::Surface& to, const plat::Surface& from, int64_t x, int64_t y, int64_t srcX,
                 int64_t srcY, int64_t cols, int64_t rows,
                 const PendingRows& source = PendingRows()) {
    const bool whole = x == 0 && y == 0 && cols == to.width && rows == to.height;
    const bool known = source.pending && to.solidKnown && to.solidIndex == source.value;
    const int knownTop = to.solidTop, knownBottom = to.solidBottom;
    static std::vector<uint8_t> flat;
    if (source.pending) {
        flat.resize(static_cast<size_t>(cols));
        fillRun(flat.data(), flat.data() + cols, source.value);
    }
    auto copyRows = [&](auto&& differs) {
        for (int64_t r = 0; r < rows; ++r) {
            const uint8_t* in;
            if (source.pending && (r < source.liveTop || r >= source.liveBottom)) {
                if (known && (r < knownTop || r >= knownBottom)) continue;  // the same already
                in = flat.data();
            } else {
                in = &from.indices[static_cast<size_t>((srcY + r) * from.width + srcX)];
            }
            uint8_t* out = &to.indices[static_cast<size_t>((y + r) * to.width + x)];
            if (differs(static_cast<int>(r), in, out))
                std::memcpy(out, in, static_cast<size_t>(cols));
        }
    };
    if (!whole || to.changed) {
        copyRows([](int, const uint8_t*, const uint8_t*) { return true; });
        to.noteChanged();
    } else {
        plat::PictureChangeFinder finder(to.width, to.height);
        copyRows([&finder](int r, const uint8_t* in, const uint8_t* out) {
            return finder.row(r, in, out);
        });
        to.changes = finder.result();
        to.changed = to.changes.areaCount > 0;
        to.changesExact = true;
    }
    if (source.pending) {
        to.solidKnown = true;
        to.solidIndex = source.value;
        to.solidTop = source.liveTop;
        to.solidBottom = source.liveBottom;
    }
}

// Whether from's indices mean the same colours on to: its table begins
// to's, or can be made to by adding its colours to to's.
bool sameColors(plat::Surface& to, const plat::Surface& from) {
    if (!to.indexed || !from.indexed) return false;
    for (size_t i = 0; i < from.colors.size(); ++i) {
        if (i < to.colors.size()) {
            if (to.colors[i] != from.colors[i]) return false;
        } else if (to.indexOf(from.colors[i]) != static_cast<int>(i)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// SRCCOPY copies the pixels that lie inside both the source and the
// destination; the rest of the destination keeps its pixels. Into a
// monochrome target white stays white and every other colour turns black;
// a monochrome source is already black and white. BLACKNESS, WHITENESS
// and PATCOPY ignore the source, as PatBlt does.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    if (rop != SRCCOPY) return PatBlt(dest, x, y, width, height, rop);
    Dc* d = findDc(dest);
    Dc* s = findDc(src);
    if (!d || !s) return FALSE;
    // The source's pending fill is set only if the copy needs it set.
    const Target to = targetOf(*d);
    const Target from = peekTarget(*s);
    if (!to.surface || !from.surface) return FALSE;
    if (width <= 0 || height <= 0) return TRUE;

    const int64_t colFirst =
        std::max<int64_t>({0, -static_cast<int64_t>(x), -static_cast<int64_t>(srcX)});
    const int64_t colLast = std::min<int64_t>({width, static_cast<int64_t>(to.surface->width) - x,
                                               static_cast<int64_t>(from.surface->width) - srcX});
    const int64_t rowFirst =
        std::max<int64_t>({0, -static_cast<int64_t>(y), -static_cast<int64_t>(srcY)});
    const int64_t rowLast = std::min<int64_t>({height, static_cast<int64_t>(to.surface->height) - y,
                                               static_cast<int64_t>(from.surface->height) - srcY});
    if (colFirst >= colLast || rowFirst >= rowLast) return TRUE;

    const int64_t cols = colLast - colFirst, rows = rowLast - rowFirst;
    plat::Surface& out = *to.surface;
    plat::Surface& in = *from.surface;
    const int64_t inX = srcX + colFirst, inY = srcY + rowFirst, outX = x + colFirst,
                  outY = y + rowFirst;
    if (&in != &out && !to.mono && sameColors(out, in)) {
        // The painter's copy to the window: rows of bytes as they are.
        PendingRows pending;
        const Object* b = s->window ? nullptr : s->bitmapObject;
        const bool whole = inX == 0 && inY == 0 && outX == 0 && outY == 0 && cols == in.width &&
                           rows == in.height && cols == out.width && rows == out.height;
        if (b && b->fillPending) {
            const int index = in.indexOf(b->pendingPixel);
            if (whole && index >= 0)
                pending = PendingRows{true, static_cast<uint8_t>(index), b->liveTop, b->liveBottom};
            else targetOf(*s);  // sets the pending rows
        }
        copyIndices(out, in, outX, outY, inX, inY, cols, rows, pending);
        noteDrawn(*d);
        return TRUE;
    }
    if (&in != &out) targetOf(*s);  // a pending source's rows set (as the target's were above)
    // Otherwise through colours: read the whole block first, as the two
    // may be one surface and overlap.
    std::vector<uint32_t> block(static_cast<size_t>(cols * rows));
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < cols; ++c)
            block[static_cast<size_t>(r * cols + c)] =
                onTarget(in.at(static_cast<int>(inX + c), static_cast<int>(inY + r)), to.mono);
    out.noteChanged();
    for (int64_t r = 0; r < rows; ++r) {
        for (int64_t c = 0; c < cols; ++c) {
            inkFor(out, block[static_cast<size_t>(r * cols + c)])
                .put(static_cast<size_t>((outY + r) * out.width + outX + c));
        }
    }
    noteDrawn(*d);
    return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    Dc* d = findDc(dc);
    if (!d) return kInvalidColor;
    const Target t = targetOf(*d);
    if (!t.surface || x < 0 || y < 0 || x >= t.surface->width || y >= t.surface->height)
        return kInvalidColor;
    return toColorRef(t.surface->at(x, y));
}

// Returns the colour the pixel got, which on a monochrome target may
// differ from the one asked for.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    Dc* d = findDc(dc);
    if (!d) return kInvalidColor;
    const Target t = targetOf(*d);
    if (!t.surface || x < 0 || y < 0 || x >= t.surface->width || y >= t.surface->height)
        return kInvalidColor;
    const uint32_t pixel = onTarget(plat::colorToPixel(color), t.mono);
    inkFor(*t.surface, pixel).put(static_cast<size_t>(y) * t.surface->width + x);
    t.surface->noteChanged();
    noteDrawn(*d);
    return toColorRef(pixel);
}
