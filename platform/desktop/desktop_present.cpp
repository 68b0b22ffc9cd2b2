// Presentation of the gauge's surface with as little sent as possible:
// only the changed columns, turned into the server's words as they go.
#include "platform/desktop/desktop_present.h"

#include <algorithm>
#include <cstring>

namespace plat {
namespace desk {

ServerPicture::~ServerPicture() { forget(); }

// Pixels are sent as plain 32-bit words with no conversion, so the visual's masks and the server's
// storage format both have to match that layout.
bool ServerPicture::usable() {
    if (displayGone() || !fl_display || !fl_visual) return false;
    const XVisualInfo* v = fl_visual;
    if (v->c_class != TrueColor || v->depth != 24 || v->red_mask != 0xFF0000 ||
        v->green_mask != 0xFF00 || v->blue_mask != 0xFF)
        return false;
    // Depth 24 must travel as 32-bit words.
    int count = 0;
    // The depth alone does not tell how pixels are packed: a server may store depth 24 in 24 bits,
    // and then the answer is false.
    XPixmapFormatValues* formats = XListPixmapFormats(fl_display, &count);
    bool words = false;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == 24) words = formats[i].bits_per_pixel == 32;
    if (formats) XFree(formats);
    return words;
}

// Drops the server's objects and zeroes the fields, so a second call does nothing more and the
// next update() builds a new ring. Once the display is gone the ids are simply dropped, as there
// is no connection left to free them through.
void ServerPicture::forget() {
    if (!displayGone() && fl_display) {
        if (gc_) XFreeGC(fl_display, gc_);
        if (windowGc_) XFreeGC(fl_display, windowGc_);
        if (ring_) XFreePixmap(fl_display, ring_);
    }
    gc_ = windowGc_ = 0;
    ring_ = 0;
    width_ = height_ = 0;
    origin_ = 0;
}

// Needs width_ above 0 and width no larger than width_. With width_ 100 and origin_ 97, picture
// columns 0 to 4 give run(97, 0, 3) and then run(0, 3, 2).
template <typename Run>
void ServerPicture::ringRuns(int x, int width, Run run) const {
    const int at = (origin_ + x) % width_;
    const int first = std::min(width, width_ - at);
    run(at, x, first);
    if (first < width) run(0, x + first, width - first);
}

// Writes count words to out. When columns is given it names the picture columns in the order
// wanted and first is ignored; otherwise the columns run on from first. An indexed surface is
// looked up in its colours on the way, any other already holds words.
inline void ServerPicture::gatherRow(const Surface& s, const int* columns, int first, int count,
                                     int y, uint32_t* out) {
    const uint32_t* colors = s.colors.data();
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(s.width);
    if (!columns && s.indexed) {
        const uint8_t* in = s.indices.data() + row + first;
        for (int i = 0; i < count; ++i) out[i] = colors[in[i]];
    } else if (!columns) {
        std::memcpy(out, s.pixels.data() + row + first, static_cast<size_t>(count) * sizeof *out);
    } else if (s.indexed) {
        const uint8_t* in = s.indices.data() + row;
        for (int i = 0; i < count; ++i) out[i] = colors[in[columns[i]]];
    } else {
        const uint32_t* in = s.pixels.data() + row;
        for (int i = 0; i < count; ++i) out[i] = in[columns[i]];
    }
}

XImage* ServerPicture::gather(const Surface& s, const int* columns, int first, int count, int top,
                              int height) {
    const int n = scale_.factor();
    const int wide = scale_.toScreen(count), tall = scale_.toScreen(height);
    words_.resize(static_cast<size_t>(wide) * tall);
    uint32_t* out = words_.data();
    if (n == 1) {
        for (int y = top; y < top + height; ++y, out += count)
            gatherRow(s, columns, first, count, y, out);
    } else if (n == 2 && s.indexed) {
        // Each pixel of the program's straight to its square, one pair of
        // words on each of its two screen rows: a tick's new columns are a
        // few pixels wide, too few for a copy of the row to pay.
        const uint32_t* colors = s.colors.data();
        for (int y = top; y < top + height; ++y, out += 2 * static_cast<size_t>(wide)) {
            const uint8_t* in =
                s.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(s.width);
            uint32_t* below = out + wide;
            for (int i = 0; i < count; ++i) {
                const uint64_t word = colors[in[columns ? columns[i] : first + i]];
                const uint64_t pair = word | word << 32;
                std::memcpy(out + 2 * i, &pair, sizeof pair);
                std::memcpy(below + 2 * i, &pair, sizeof pair);
            }
        }
    } else {
        // Each row gathered, spread n times along its first screen row,
        // and that row repeated below it.
        if (row_.size() < static_cast<size_t>(count)) row_.resize(static_cast<size_t>(count));
        const uint32_t* in = row_.data();
        const size_t rowBytes = static_cast<size_t>(wide) * sizeof *out;
        for (int y = top; y < top + height; ++y) {
            gatherRow(s, columns, first, count, y, row_.data());
            for (int i = 0; i < count; ++i)
                for (int k = 0; k < n; ++k) out[i * n + k] = in[i];
            for (int k = 1; k < n; ++k)
                std::memcpy(out + static_cast<size_t>(k) * wide, out, rowBytes);
            out += static_cast<size_t>(n) * wide;
        }
    }
    XImage* image = XCreateImage(
        fl_display, fl_visual->visual, 24, ZPixmap, 0, reinterpret_cast<char*>(words_.data()),
        static_cast<unsigned>(wide), static_cast<unsigned>(tall), 32, wide * 4);
    // The words are in this machine's order; Xlib swaps them if the server's differs.
    if (image) image->byte_order = LSBFirst;
    return image;
}

void ServerPicture::release(XImage* image) {
    image->data = nullptr;  // words_'s, not the image's
    XDestroyImage(image);
}

bool ServerPicture::fillColumns(const Surface& s, const int* columns, int first, int count, int top,
                                int height, int ringX) {
    plain_.resize(static_cast<size_t>(count) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        gatherRow(s, columns, first, count, top + y,
                  plain_.data() + static_cast<size_t>(y) * count);
    const ScreenScale& sc = scale_;
    const long requests = ringX + count > width_ ? 2 : 1;
    const long imageBytes = requests * kImageBytes + 4L * sc.toScreen(count) * sc.toScreen(height);
    if (!fills_.make(plain_.data(), count, height, top, ringX, width_, sc, imageBytes))
        return false;
    for (int c = 0; c < fills_.colourCount(); ++c) {
        const ColourFills& fill = fills_.colour(c);
        rects_.clear();
        for (const FillRect& r : fill.rects)
            rects_.push_back({static_cast<short>(r.x), static_cast<short>(r.y),
                              static_cast<unsigned short>(r.width),
                              static_cast<unsigned short>(r.height)});
        XSetForeground(fl_display, gc_, fill.word);
        XFillRectangles(fl_display, ring_, gc_, rects_.data(), static_cast<int>(rects_.size()));
    }
    return true;
}

void ServerPicture::putColumns(const Surface& s, const int* columns, int first, int count, int top,
                               int height, int ringX) {
    if (count <= 0 || height <= 0) return;
    if (fillColumns(s, columns, first, count, top, height, ringX)) return;
    XImage* image = gather(s, columns, first, count, top, height);
    if (!image) return;
    // Ring columns wrap around: at most two requests.
    const ScreenScale& sc = scale_;
    const int beforeEnd = std::min(count, width_ - ringX);
    XPutImage(fl_display, ring_, gc_, image, 0, 0, sc.toScreen(ringX), sc.toScreen(top),
              static_cast<unsigned>(sc.toScreen(beforeEnd)),
              static_cast<unsigned>(sc.toScreen(height)));
    if (beforeEnd < count)
        XPutImage(fl_display, ring_, gc_, image, sc.toScreen(beforeEnd), 0, 0, sc.toScreen(top),
                  static_cast<unsigned>(sc.toScreen(count - beforeEnd)),
                  static_cast<unsigned>(sc.toScreen(height)));
    release(image);
}

void ServerPicture::putAll(const Surface& s) {
    origin_ = 0;
    // In bands of rows: what one request sends stays held for the whole
    // run, so it is one band, not the whole picture.
    const int rows =
        std::max(1, static_cast<int>(kMostBandPixels / scale_.toScreen(width_) / scale_.factor()));
    for (int top = 0; top < height_; top += rows)
        putColumns(s, nullptr, 0, width_, top, std::min(rows, height_ - top), 0);
}

int ServerPicture::update(HWND hwnd, const Surface& s, PixelRect* areas) {
    const int w = s.width, h = s.height;
    const SurfaceChanges taken = coreTakeSurfaceChanges(hwnd);
    if (w <= 0 || h <= 0) return 0;
    if (!ring_ || w != width_ || h != height_) {
        forget();
        scale_ = screenScale();
        ring_ = XCreatePixmap(fl_display, RootWindow(fl_display, fl_screen),
                              static_cast<unsigned>(scale_.toScreen(w)),
                              static_cast<unsigned>(scale_.toScreen(h)), 24);
        XGCValues values{};
        values.graphics_exposures = False;
        gc_ = XCreateGC(fl_display, ring_, GCGraphicsExposures, &values);
        windowGc_ = XCreateGC(fl_display, ring_, GCGraphicsExposures, &values);
        width_ = w;
        height_ = h;
        putAll(s);
        areas[0] = {0, 0, w, h};
        return 1;
    }
    if (!taken.changed) return 0;
    if (!taken.exact) {
        putAll(s);
        areas[0] = {0, 0, w, h};
        return 1;
    }
    const PictureChanges& c = taken.changes;
    if (c.scroll) origin_ = (origin_ + 1) % w;
    // After a turn, column 0 and the last column lie side by side on the
    // ring: one request for both when their rows together cost no more.
    PixelRect both{0, 0, 0, 0};
    if (c.scroll && c.count == 2 && c.rects[0].x == 0 && c.rects[1].x == w - 1 &&
        c.rects[1].width == 1) {
        const int top = std::min(c.rects[0].y, c.rects[1].y);
        both = {0, top, 2,
                std::max(c.rects[0].y + c.rects[0].height, c.rects[1].y + c.rects[1].height) - top};
        if (sendCost(both) > sendCost(c.rects[0]) + sendCost(c.rects[1])) both.width = 0;
    }
    if (both.width) {
        const int columns[2] = {w - 1, 0};
        putColumns(s, columns, 0, 2, both.y, both.height, (origin_ + w - 1) % w);
    } else {
        for (int i = 0; i < c.count; ++i) {
            const PixelRect& r = c.rects[i];
            putColumns(s, nullptr, r.x, r.width, r.y, r.height, (origin_ + r.x) % w);
        }
    }
    for (int i = 0; i < c.areaCount; ++i) areas[i] = c.areas[i];
    return c.areaCount;
}

bool ServerPicture::clipToPicture(PixelRect* r) const {
    // A window larger than the picture keeps the rest.
    const int x = std::max(0, r->x), y = std::max(0, r->y);
    const int right = std::min(width_, r->x + r->width),
              bottom = std::min(height_, r->y + r->height);
    if (!ring_ || x >= right || y >= bottom) return false;
    *r = {x, y, right - x, bottom - y};
    return true;
}

void ServerPicture::copyTo(Drawable target, PixelRect r) {
    if (!target || !clipToPicture(&r)) return;
    const ScreenScale& sc = scale_;
    ringRuns(r.x, r.width, [&](int ringX, int at, int width) {
        XCopyArea(fl_display, ring_, target, windowGc_, sc.toScreen(ringX), sc.toScreen(r.y),
                  static_cast<unsigned>(sc.toScreen(width)),
                  static_cast<unsigned>(sc.toScreen(r.height)), sc.toScreen(at), sc.toScreen(r.y));
    });
}

void ServerPicture::show(Drawable target, const Surface& s, const PixelRect* areas, int count) {
    if (!target) return;
    // All put or all copied: a tick that needs a copy anyway gains
    // nothing from a few puts, and the program would pay for them. What a
    // put would send is weighed: the areas on the screen, at the scale.
    long pixels = 0;
    for (int i = 0; i < count; ++i) {
        const PixelRect on = scale_.toScreen(areas[i]);
        pixels += static_cast<long>(on.width) * on.height;
    }
    if (pixels > kMostPutPixels) {
        for (int i = 0; i < count; ++i) copyTo(target, areas[i]);
        return;
    }
    for (int i = 0; i < count; ++i) {
        PixelRect r = areas[i];
        if (!clipToPicture(&r)) continue;
        XImage* image = gather(s, nullptr, r.x, r.width, r.y, r.height);
        if (!image) continue;
        const PixelRect on = scale_.toScreen(r);
        XPutImage(fl_display, target, windowGc_, image, 0, 0, on.x, on.y,
                  static_cast<unsigned>(on.width), static_cast<unsigned>(on.height));
        release(image);
    }
}

}  // namespace desk
}  // namespace plat
