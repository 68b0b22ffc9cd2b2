// Drawing objects: handles, counting and reset.
#include "platform/core/internal.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace plat {

void gdiReset() {}

plat_test::GdiCounts gdiCounts() { return plat_test::GdiCounts(); }

}  // namespace plat

namespace plat_test {
GdiCounts LiveGdiObjects() { return plat::gdiCounts(); }
}  // namespace plat_test

HDC GetDC(HWND) { return 0; }
int ReleaseDC(HWND, HDC) { return 0; }
