// Windows: classes, creation, placement, show states, Z-order.
#include <map>

#include "platform/core/internal.h"
#include "platform/user.h"

namespace plat {

void Surface::resize(int w, int h, uint32_t fill) {
    width = w < 0 ? 0 : w;
    height = h < 0 ? 0 : h;
    pixels.assign(static_cast<size_t>(width) * height, fill);
}

namespace {
std::map<HWND, Surface> g_surfaces;
}

bool isWindow(HWND hwnd) { return g_surfaces.count(hwnd) != 0; }

Surface* windowSurface(HWND hwnd) {
    auto it = g_surfaces.find(hwnd);
    return it == g_surfaces.end() ? nullptr : &it->second;
}

void windowSurfaceDrawn(HWND) {}

void userReset() { g_surfaces.clear(); }

}  // namespace plat
