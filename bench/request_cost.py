"""What the X server spends, once a second, on each way a tick could send
the same change: the picture's server copy (a ring) and copies from it into
the window, against puts straight into the window. Each pattern is a
client of its own on its own Xvfb, several copies of each side by side in
one run (a copy's figure swings with its server's processor), each client
a second apart from the others by a share of the second, so their servers
wake in turn. The window is the gauge's at 255 x 200 (247 x 173 pixels).

Every pattern but the floor sends as the gauge does: a GC for the ring and
one for the window, and the title (four names) with the window not
listening for property changes while they are set (it listens otherwise,
as the gauge does for the window manager's). The title goes on every
fifth second, as a slow caption changes, unless said:
  ring        a quiet tick sent through the ring: one pixel put into it,
              and two copies of two rows across the window (split at its
              end)
  put         the same change put into the window (and the pixel into the
              ring, to keep it)
  put-one-gc  the same with one GC for both (the server readies it anew
              for each drawable it moves to)
  ring-tall   a burst crossing: two bands of 16 columns, the window's
              height, copied from the ring, and the quiet strip
  put-tall    the same put into the window
  put-titled  the quiet tick put into the window, with the title every
              second, as a caption that changes on every tick (free
              memory in KB mostly does)
  put-heard   the same, listening while the title is set: four property
              events come back
  titled      the title every second and one point, nothing else
and the second floor of bench/cost.py (one point and a title a second).
A client runs on the processors its server may have, so the server is
mostly woken where the client runs, unless its pattern ends in -apart or
-busy: the client then runs on a processor no server has, alone
(--apart-cpus) or beside an idle-priority busy loop, as the gauge's own
loop keeps the gauge's (--busy-cpus).

    python3 bench/request_cost.py [--copies 5] [--seconds 90]
"""

import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import time

import benchlib

WIDTH, HEIGHT = 247, 173
PATTERNS = ["floor", "ring", "put", "put-one-gc", "ring-tall", "put-tall", "put-titled", "put-heard",
            "titled", "floor-apart", "floor-busy", "put-titled-busy"]
PLACED = ("-apart", "-busy")   # the same client, on processors no server has


def placed(pattern):
    """The pattern's placement suffix, or "" where its client runs beside
    its server."""
    return next((p for p in PLACED if pattern.endswith(p)), "")


def client(pattern, phase):
    """Sends the pattern once a second, at phase (0..1) into each second."""
    pattern = pattern[:len(pattern) - len(placed(pattern))]   # only where it runs differs
    x = benchlib.wexa_e2e.libx11()

    d = x.XOpenDisplay(None)
    if not d:
        print("request_cost: cannot open the display", file=sys.stderr)
        return 1
    screen = x.XDefaultScreen(d)
    root = x.XRootWindow(d, screen)
    win = x.XCreateSimpleWindow(d, root, 4, 23, WIDTH, HEIGHT, 0, 0, 0xA6CAF0)
    structure, listening = (1 << 17) | (1 << 15), (1 << 22) | (1 << 17) | (1 << 15)
    if pattern != "floor":
        x.XSelectInput(d, win, listening)   # property changes too
    x.XMapWindow(d, win)
    ring = x.XCreatePixmap(d, root, WIDTH, HEIGHT, 24)
    gc = x.XCreateGC(d, ring, 0, None)
    x.XSetForeground(d, gc, 0xA6CAF0)
    x.XFillRectangle(d, ring, gc, 0, 0, WIDTH, HEIGHT)
    wgc = gc if pattern == "put-one-gc" else x.XCreateGC(d, ring, 0, None)
    pixels = ctypes.create_string_buffer(b"\xf0\xca\xa6\x00" * (WIDTH * HEIGHT))
    image = x.XCreateImage(d, x.XDefaultVisual(d, screen), 24, 2, 0, pixels, WIDTH, HEIGHT, 32, 0)
    names = [(x.XInternAtom(d, n, 0), x.XInternAtom(d, t, 0)) for n, t in (
        (b"WM_NAME", b"STRING"), (b"_NET_WM_NAME", b"UTF8_STRING"),
        (b"WM_ICON_NAME", b"STRING"), (b"_NET_WM_ICON_NAME", b"UTF8_STRING"))]
    event = ctypes.create_string_buffer(192)
    x.XFlush(d)

    def strip(n):
        # The quiet trace's two rows at the bottom, from where the ring's
        # origin has come to: two copies where the area crosses its end.
        at = 1 + (n * 7) % (WIDTH - 2)
        x.XPutImage(d, ring, gc, image, 0, 0, n % WIDTH, HEIGHT - 1, 1, 1)
        if pattern.startswith("ring"):
            x.XCopyArea(d, ring, win, wgc, at, HEIGHT - 2, WIDTH - at, 2, 0, HEIGHT - 2)
            x.XCopyArea(d, ring, win, wgc, 0, HEIGHT - 2, at, 2, WIDTH - at, HEIGHT - 2)
        else:
            x.XPutImage(d, win, wgc, image, 0, 0, 0, HEIGHT - 2, WIDTH, 2)

    start = int(time.monotonic()) + 2 + phase
    n = 0
    while True:
        time.sleep(max(0.0, start + n - time.monotonic()))
        title = ("%dKB VM Free" % (1234567 + n)).encode()
        if pattern == "floor":
            x.XDrawPoint(d, win, gc, n % WIDTH, 0)
            x.XStoreName(d, win, title)
        elif pattern == "titled":
            x.XDrawPoint(d, win, gc, n % WIDTH, 0)
        else:
            strip(n)
            if pattern.endswith("tall"):
                for band in (n % 7, (n + 3) % 7):
                    if pattern.startswith("ring"):
                        x.XCopyArea(d, ring, win, wgc, 32 * band, 0, 16, HEIGHT, 32 * band, 0)
                    else:
                        x.XPutImage(d, win, wgc, image, 0, 0, 32 * band, 0, 16, HEIGHT)
        if pattern != "floor" and (n % 5 == 0 or pattern in ("put-titled", "put-heard", "titled")):
            if pattern != "put-heard":
                x.XSelectInput(d, win, structure)
            for name, kind in names:
                x.XChangeProperty(d, win, name, kind, 8, 0, title, len(title))
            if pattern != "put-heard":
                x.XSelectInput(d, win, listening)
        x.XFlush(d)
        while x.XPending(d):
            x.XNextEvent(d, event)
        n += 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--copies", type=int, default=5, help="clients of each pattern")
    parser.add_argument("--seconds", type=float, default=90.0)
    parser.add_argument("--client", help=argparse.SUPPRESS)
    parser.add_argument("--phase", type=float, default=0.0, help=argparse.SUPPRESS)
    parser.add_argument("--busy-cpus", help="the -busy patterns' processors (default: the last "
                        "three allowed)")
    parser.add_argument("--apart-cpus", help="the -apart pattern's processors (default: the three "
                        "allowed below the busy ones)")
    args = parser.parse_args()
    if args.client:
        return client(args.client, args.phase)

    allowed = sorted(os.sched_getaffinity(0))
    busy = [int(c) for c in args.busy_cpus.split(",")] if args.busy_cpus else allowed[-3:]
    apart = ([int(c) for c in args.apart_cpus.split(",")] if args.apart_cpus
             else [c for c in allowed if c not in busy][-3:])
    print("machine     %s" % benchlib.machine())
    print("busy loops  on processors %s; apart clients on %s"
          % (" ".join(str(c) for c in busy), " ".join(str(c) for c in apart)))
    runs = [p for _ in range(args.copies) for p in PATTERNS]
    displays, clients = [], []
    try:
        for cpu in busy:
            clients.append(benchlib.busy_loop(cpu))
        aside = {"-busy": busy, "-apart": apart}
        taken = {suffix: 0 for suffix in aside}
        for k, pattern in enumerate(runs):
            display = benchlib.PlainDisplay(keep_off=busy + apart)
            displays.append(display)
            command = [sys.executable, os.path.abspath(__file__), "--client", pattern,
                       "--phase", "%.3f" % (k / len(runs))]
            suffix = placed(pattern)
            if suffix:
                cpus = aside[suffix]
                command = benchlib.wexa_e2e.taskset([cpus[taken[suffix] % len(cpus)]], command)
                taken[suffix] += 1
            else:
                command = benchlib.wexa_e2e.taskset(display.cpus, command)
            clients.append(subprocess.Popen(command, env=display.env))
        time.sleep(6)   # the windows made and mapped
        start = [d.cpu_seconds() for d in displays]
        t0 = time.monotonic()
        time.sleep(args.seconds)
        wall = time.monotonic() - t0
        spent = [d.cpu_seconds() - s for d, s in zip(displays, start)]
        if any(c.poll() is not None for c in clients):
            raise RuntimeError("a client ended early")
    finally:
        for c in clients:
            benchlib.stop_process(c)
        for d in displays:
            d.stop()

    per = {p: [] for p in PATTERNS}
    for pattern, seconds in zip(runs, spent):
        per[pattern].append(seconds * 1e6 / wall)
    floor = statistics.median(per["floor"])
    rows = [[p, "%.1f" % statistics.median(v), "%.2f" % (statistics.median(v) / floor),
             " ".join("%.0f" % u for u in v)] for p, v in per.items()]
    print("%d copies of each, %.0f s; X server CPU per update" % (args.copies, wall))
    print()
    print(benchlib.table(["pattern", "median us", "x floor", "each copy us"], rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
