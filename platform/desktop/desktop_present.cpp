// Presentation of the gauge's surface with as little sent as possible: the
// surface's words go out as they are (no conversion) and only the changed
// part of them.
#include "platform/desktop/desktop_present.h"

#include <algorithm>
#include <cstring>

namespace plat {
namespace desk {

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
        if (ring_) XFreePixmap(fl_display, ring_);
    }
    gc_ = 0;
    ring_ = 0;
    width_ = height_ = 0;
    origin_ = 0;
    shown_.clear();
}

template <typename Run>
void ServerPicture::ringRuns(int x, int width, Run run) const {
    const int at = (origin_ + x) % width_;
    const int first = std::min(width, width_ - at);
    run(at, x, first);
    if (first < width) run(0, x + first, width - first);
}

void ServerPicture::put(const Surface& s, const PixelRect& r) {
    if (r.width <= 0 || r.height <= 0) return;
    XImage* image = XCreateImage(fl_display, fl_visual->visual, 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<uint32_t*>(s.pixels.data())),
                                 static_cast<unsigned>(s.width), static_cast<unsigned>(s.height),
                                 32, s.width * 4);
    if (!image) return;
    // The words are in this machine's order; Xlib swaps them if the server's differs.
    image->byte_order = LSBFirst;
    ringRuns(r.x, r.width, [&](int ringX, int x, int width) {
        XPutImage(fl_display, ring_, gc_, image, x, r.y, ringX, r.y, static_cast<unsigned>(width),
                  static_cast<unsigned>(r.height));
    });
    image->data = nullptr;   // the surface's, not the image's
    XDestroyImage(image);
}

PixelRect ServerPicture::update(const Surface& s) {
    const int w = s.width, h = s.height;
    if (w <= 0 || h <= 0) return {0, 0, 0, 0};
    if (!ring_ || w != width_ || h != height_) {
        forget();
        ring_ = XCreatePixmap(fl_display, RootWindow(fl_display, fl_screen),
                              static_cast<unsigned>(w), static_cast<unsigned>(h), 24);
        XGCValues values{};
        values.graphics_exposures = False;
        gc_ = XCreateGC(fl_display, ring_, GCGraphicsExposures, &values);
        width_ = w;
        height_ = h;
        put(s, {0, 0, w, h});
        shown_ = s.pixels;
        return {0, 0, w, h};
    }
    const PictureChanges changes = findPictureChanges(s.pixels.data(), shown_.data(), w, h);
    if (changes.count == 0) return changes.changed;
    if (changes.scroll) origin_ = (origin_ + 1) % w;
    for (int i = 0; i < changes.count; ++i) put(s, changes.rects[i]);
    std::memcpy(shown_.data(), s.pixels.data(), shown_.size() * sizeof shown_[0]);
    return changes.changed;
}

void ServerPicture::copyTo(Drawable target, const PixelRect& r) {
    if (!ring_ || !target) return;
    // Held to the picture: a window larger than it keeps the rest.
    const int x = std::max(0, r.x), y = std::max(0, r.y);
    const int right = std::min(width_, r.x + r.width), bottom = std::min(height_, r.y + r.height);
    if (x >= right || y >= bottom) return;
    ringRuns(x, right - x, [&](int ringX, int at, int width) {
        XCopyArea(fl_display, ring_, target, gc_, ringX, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(bottom - y), at, y);
    });
}

}  // namespace desk
}  // namespace plat
