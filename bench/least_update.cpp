// The least a once-a-second X client can ask of the server: a window the
// gauge's size, and one point drawn in it each second. What the server
// spends on it is the floor under any such client's cost per update.
//
//   least_update
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "least_update: cannot open the display\n");
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 247, 173,
                                              0, 0, WhitePixel(display, DefaultScreen(display)));
    XMapWindow(display, window);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    for (unsigned i = 0;; ++i) {
        sleep(1);
        XDrawPoint(display, window, gc, static_cast<int>(i % 247), 0);
        XFlush(display);
    }
}
