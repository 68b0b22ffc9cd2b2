// The picture of a window that only shows its surface (the gauge), kept
// on the server: each presentation sends only what changed since the last,
// and a graph that moved one column left is moved there by the server.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/desktop/desktop_state.h"

namespace plat {
namespace desk {

class ServerPicture {
public:
    ~ServerPicture();
    // False when the display's pixels are not the surface's 0x00RRGGBB
    // words; the caller then draws through FLTK.
    static bool usable();
    // Brings the server's copy up to date with the surface.
    void update(const Surface& s);
    // Copies the picture onto a drawable (a window) at (0, 0).
    void copyTo(Drawable target, int width, int height);
    bool valid() const { return pixmap_ != 0; }
    void forget();

private:
    void put(const Surface& s, int x, int y, int w, int h);

    Pixmap pixmap_ = 0;
    GC gc_ = 0;
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> shown_;   // what the pixmap holds
};

}  // namespace desk
}  // namespace plat
