"""The least a once-a-second X client can ask of the server: a window the
gauge's size, and one point drawn in it each second. What the server
spends on it is the floor under any such client's cost per update.
With --title the client also changes its title each second (XStoreName),
as the gauge's caption does on most ticks: the floor for the gauge.
libX11 is called directly, so nothing else is drawn or asked for.

    DISPLAY=:N python3 bench/least_update.py [--title] [--size WxH]
"""

import argparse
import sys
import time

import benchlib


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--title", action="store_true", help="change the title each second too")
    parser.add_argument("--size", default="247x173", help="the window's size (default 247x173)")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    xlib = benchlib.wexa_e2e.libx11()
    display = xlib.XOpenDisplay(None)
    if not display:
        print("least_update: cannot open the display", file=sys.stderr)
        return 1

    root = xlib.XRootWindow(display, xlib.XDefaultScreen(display))
    window = xlib.XCreateSimpleWindow(display, root, 0, 0, width, height, 0, 0, 0xFFFFFF)
    xlib.XMapWindow(display, window)
    gc = xlib.XCreateGC(display, window, 0, None)
    # A second after the start each time, not after the last update, so
    # that clients started apart stay apart.
    start = time.monotonic()
    n = 0
    while True:
        time.sleep(max(0.0, start + n + 1 - time.monotonic()))
        xlib.XDrawPoint(display, window, gc, n % width, 0)
        if args.title:
            # A figure that changes every second, as free memory does.
            xlib.XStoreName(display, window, ("%dKB VM Free" % (1234567 + n)).encode())
        xlib.XFlush(display)
        n += 1


if __name__ == "__main__":
    sys.exit(main())
