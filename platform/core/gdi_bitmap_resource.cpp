// Bitmaps from the program's resources: one bit per pixel, rows padded to
// whole bytes, least significant bit first, a set bit black.
#include "platform/core/gdi_state.h"
#include "platform/resource.h"
#include "platform/user.h"

using namespace plat::gdi;

// There is one module, so the instance does not narrow the search.
HBITMAP LoadBitmap(HINSTANCE, const char* name) {
    const BitmapResource* r = FindBitmapResource(name);
    if (!r || !r->bits || r->width < 0 || r->height < 0 ||
        static_cast<int64_t>(r->width) * r->height > kMaxBitmapPixels)
        return 0;
    Object o;
    o.kind = Kind::Bitmap;
    o.mono = true;
    o.bits.resize(r->width, r->height, 0xFFFFFF);
    uint32_t* pixels = o.bits.words();
    const int stride = (r->width + 7) / 8;
    for (int y = 0; y < r->height; ++y) {
        const unsigned char* row = r->bits + static_cast<size_t>(y) * stride;
        for (int x = 0; x < r->width; ++x) {
            if (row[x / 8] >> (x % 8) & 1) pixels[static_cast<size_t>(y) * r->width + x] = 0;
        }
    }
    const HANDLE h = newHandle();
    if (h) state().objects[h] = std::move(o);
    return h;
}
