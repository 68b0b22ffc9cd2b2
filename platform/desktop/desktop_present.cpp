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

void ServerPicture::put(const Surface& s, const PixelRect& r) {
    if (r.width <= 0 || r.height <= 0) return;
    XImage* image = XCreateImage(fl_display, fl_visual->visual, 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<uint32_t*>(s.pixels.data())),
                                 static_cast<unsigned>(s.width), static_cast<unsigned>(s.height),
                                 32, s.width * 4);
    if (!image) return;
    // The words are in this machine's order; Xlib swaps them if the server's differs.
    image->byte_order = LSBFirst;
    const int at = (origin_ + r.x) % width_;
    const int first = std::min(r.width, width_ - at);
    XPutImage(fl_display, ring_, gc_, image, r.x, r.y, at, r.y, static_cast<unsigned>(first),
              static_cast<unsigned>(r.height));
    if (first < r.width) {
        XPutImage(fl_display, ring_, gc_, image, r.x + first, r.y, 0, r.y,
                  static_cast<unsigned>(r.width - first), static_cast<unsigned>(r.height));
    }
    image->data = nullptr;   // the surface's, not the image's
    XDestroyImage(image);
}

void ServerPicture::update(const Surface& s) {
    const int w = s.width, h = s.height;
    if (w <= 0 || h <= 0) return;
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
        return;
    }
    const PictureChanges changes = findPictureChanges(s.pixels.data(), shown_.data(), w, h);
    if (!changes.scroll && changes.count == 0) return;
    if (changes.scroll) origin_ = (origin_ + 1) % w;
    for (int i = 0; i < changes.count; ++i) put(s, changes.rects[i]);
    std::memcpy(shown_.data(), s.pixels.data(), shown_.size() * sizeof shown_[0]);
}

void ServerPicture::copyTo(Drawable target, int width, int height) {
    if (!ring_ || !target) return;
    const unsigned h = static_cast<unsigned>(std::min(height, height_));
    const int w = std::min(width, width_);
    // The ring from its origin on is the picture's left part.
    const int left = std::min(w, width_ - origin_);
    XCopyArea(fl_display, ring_, target, gc_, origin_, 0, static_cast<unsigned>(left), h, 0, 0);
    if (left < w) XCopyArea(fl_display, ring_, target, gc_, 0, 0, static_cast<unsigned>(w - left), h, left, 0);
}

}  // namespace desk
}  // namespace plat
