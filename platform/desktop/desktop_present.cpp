// Presentation of the gauge's surface with as little sent as possible: the
// surface's words go out as they are (no conversion) and only the changed
// part of them; a one-column scroll is done by the server.
#include "platform/desktop/desktop_present.h"

#include <algorithm>
#include <cstring>

namespace plat {
namespace desk {

namespace {

// Rows are compared a block at a time with memcmp, which is much faster
// than a loop of words; only the block that differs is searched word by word.
constexpr int kBlock = 16;

// The first index in [0, n) where a and b differ, n if none.
int firstDifference(const uint32_t* a, const uint32_t* b, int n) {
    for (int i = 0; i < n; i += kBlock) {
        const int end = std::min(n, i + kBlock);
        if (std::memcmp(a + i, b + i, static_cast<size_t>(end - i) * sizeof *a) == 0) continue;
        for (int j = i; j < end; ++j)
            if (a[j] != b[j]) return j;
    }
    return n;
}

// The last index in [0, n) where a and b differ, -1 if none.
int lastDifference(const uint32_t* a, const uint32_t* b, int n) {
    for (int end = n; end > 0; end -= kBlock) {
        const int i = std::max(0, end - kBlock);
        if (std::memcmp(a + i, b + i, static_cast<size_t>(end - i) * sizeof *a) == 0) continue;
        for (int j = end - 1; j >= i; --j)
            if (a[j] != b[j]) return j;
    }
    return -1;
}

bool sameRow(const uint32_t* a, const uint32_t* b, int n) {
    return std::memcmp(a, b, static_cast<size_t>(n) * sizeof *a) == 0;
}

}  // namespace

ServerPicture::~ServerPicture() { forget(); }

bool ServerPicture::usable() {
    if (displayGone() || !fl_display || !fl_visual) return false;
    const XVisualInfo* v = fl_visual;
    if (v->c_class != TrueColor || v->depth != 24 || v->red_mask != 0xFF0000 ||
        v->green_mask != 0xFF00 || v->blue_mask != 0xFF)
        return false;
    // Depth 24 must travel as 32-bit words.
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(fl_display, &count);
    bool words = false;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == 24) words = formats[i].bits_per_pixel == 32;
    if (formats) XFree(formats);
    return words;
}

void ServerPicture::forget() {
    if (!displayGone() && fl_display) {
        if (gc_) XFreeGC(fl_display, gc_);
        if (pixmap_) XFreePixmap(fl_display, pixmap_);
    }
    gc_ = 0;
    pixmap_ = 0;
    width_ = height_ = 0;
    shown_.clear();
}

void ServerPicture::put(const Surface& s, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    XImage* image = XCreateImage(fl_display, fl_visual->visual, 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<uint32_t*>(s.pixels.data())),
                                 static_cast<unsigned>(s.width), static_cast<unsigned>(s.height),
                                 32, s.width * 4);
    if (!image) return;
    // The words are in this machine's order; Xlib swaps them if the server's differs.
    image->byte_order = LSBFirst;
    XPutImage(fl_display, pixmap_, gc_, image, x, y, x, y, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    image->data = nullptr;   // the surface's, not the image's
    XDestroyImage(image);
}

void ServerPicture::update(const Surface& s) {
    const int w = s.width, h = s.height;
    if (w <= 0 || h <= 0) return;
    if (!pixmap_ || w != width_ || h != height_) {
        forget();
        pixmap_ = XCreatePixmap(fl_display, RootWindow(fl_display, fl_screen),
                                static_cast<unsigned>(w), static_cast<unsigned>(h), 24);
        XGCValues values{};
        values.graphics_exposures = False;
        gc_ = XCreateGC(fl_display, pixmap_, GCGraphicsExposures, &values);
        width_ = w;
        height_ = h;
        put(s, 0, 0, w, h);
        shown_ = s.pixels;
        return;
    }

    const uint32_t* now = s.pixels.data();
    const uint32_t* old = shown_.data();
    const size_t bytes = s.pixels.size() * sizeof *now;
    if (std::memcmp(now, old, bytes) == 0) return;   // unchanged

    // Moved one column left: the columns from `kept` on must be sent. The
    // usual tick leaves only the newest columns to send.
    int kept = w - 1;
    for (int y = 0; y < h && kept > 0; ++y) {
        const size_t row = static_cast<size_t>(y) * w;
        kept = std::min(kept, firstDifference(now + row, old + row + 1, kept));
    }
    const long scrolled = kept > 0 ? static_cast<long>(w - kept) * h : -1;

    // In place: the changed rows' extent, given up once it is no smaller
    // than the scroll's.
    int top = 0, bottom = h - 1;
    while (sameRow(now + static_cast<size_t>(top) * w, old + static_cast<size_t>(top) * w, w)) ++top;
    while (sameRow(now + static_cast<size_t>(bottom) * w, old + static_cast<size_t>(bottom) * w, w)) --bottom;
    int left = w, right = -1;
    bool scroll = false;
    for (int y = top; y <= bottom; ++y) {
        const uint32_t* a = now + static_cast<size_t>(y) * w;
        const uint32_t* b = old + static_cast<size_t>(y) * w;
        left = std::min(left, firstDifference(a, b, left));
        if (left < w) right = std::max(right, right + 1 + lastDifference(a + right + 1, b + right + 1, w - right - 1));
        if (scrolled > 0 && static_cast<long>(right - left + 1) * (bottom - top + 1) >= scrolled) {
            scroll = true;
            break;
        }
    }
    if (!scroll) {
        const long inPlace = static_cast<long>(right - left + 1) * (bottom - top + 1);
        scroll = scrolled > 0 && scrolled < inPlace;
    }

    if (scroll) {
        XCopyArea(fl_display, pixmap_, pixmap_, gc_, 1, 0, static_cast<unsigned>(kept),
                  static_cast<unsigned>(h), 0, 0);
        put(s, kept, 0, w - kept, h);
    } else {
        put(s, left, top, right - left + 1, bottom - top + 1);
    }
    std::memcpy(shown_.data(), now, bytes);
}

void ServerPicture::copyTo(Drawable target, int width, int height) {
    if (!pixmap_ || !target) return;
    XCopyArea(fl_display, pixmap_, target, gc_, 0, 0,
              static_cast<unsigned>(std::min(width, width_)),
              static_cast<unsigned>(std::min(height, height_)), 0, 0);
}

}  // namespace desk
}  // namespace plat
