"""The X session of an end-to-end test: a display with its desktop
running, and what a person sees and does on it (window titles, pictures,
clicks, keys), through the X tools and, where no tool does, libX11.
"""

import contextlib
import ctypes
import ctypes.util
import os
import re
import subprocess
import time

from e2e_desktops import DEFAULT_TIMEOUT, DESKTOPS, _VITAL, allowed_cpus, describe_safely, process_stopped, wait_for

BLACK = (0, 0, 0)


class Image:
    """An RGB picture read from a binary PPM."""

    def __init__(self, data):
        fields = []
        pos = 0
        # Header: magic, width, height, maxval, with comments allowed.
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise ValueError("not an 8-bit binary PPM")
        self.width = int(fields[1])
        self.height = int(fields[2])
        self.pixels = data[pos + 1:]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def region(self, x0, y0, x1, y1):
        """Pixels of the rectangle [x0, x1) x [y0, y1), by column then row."""
        return {(x, y): self.pixel(x, y) for x in range(x0, x1) for y in range(y0, y1)}



class XSession:
    """An X display with a window manager on it: Xvfb under openbox unless
    another desktop of DESKTOPS is named; with xft_dpi, the Xft.dpi
    resource set as a HiDPI desktop sets it."""

    def __init__(self, width=1024, height=768, keep_off=None, desktop="openbox", xft_dpi=None):
        self.width, self.height = width, height
        self.keep_off = keep_off   # a processor (or a list) the server should not use
        self.desktop = DESKTOPS[desktop]()
        self.xft_dpi = xft_dpi
        self.display = None
        self.env = None

    @property
    def xvfb(self):
        return self.desktop.xvfb

    @property
    def wm(self):
        return self.desktop.proc

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        cpus = allowed_cpus()
        if self.keep_off is not None:
            keep_off = self.keep_off if isinstance(self.keep_off, (list, tuple)) else [self.keep_off]
            cpus = [c for c in cpus if c not in keep_off] or cpus
        # The tools the tests run (screenshots, xprop) inherit this, so they
        # do not load the processor the gauge watches.
        os.sched_setaffinity(0, cpus)
        try:
            self.env = self.desktop.start(self, cpus)
            self.display = self.env["DISPLAY"]
            _VITAL[id(self)] = [("the X server", self.desktop.xvfb),
                                (self.desktop.name, self.desktop.proc)]
            wait_for(self.wm_running, f"{self.desktop.name} to manage the screen", timeout=60,
                     seen=lambda: f"root properties {sorted(self.root_properties())}; "
                                  f"log: {self.desktop.log()}", gone=self.gone)
            # Only now: on a server that the window manager has set up.
            if self.xft_dpi is not None:
                subprocess.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi: {self.xft_dpi}\n".encode(),
                               env=self.env, check=True, timeout=60)
        except BaseException:
            self.stop()
            raise

    def root_properties(self):
        out = self.run(["xprop", "-root"], check=False)
        return {line.split("(", 1)[0].split(":", 1)[0].strip()
                for line in out.splitlines() if line[:1].strip()}

    def wm_running(self):
        return all(name in self.root_properties() for name in self.desktop.ready_properties)

    def gone(self):
        """Why the display can show nothing more (its window manager or X
        server ended), or None while both run."""
        if self.wm is not None and self.wm.poll() is not None:
            return (f"{self.desktop.name} ended with {self.wm.returncode}: "
                    f"{self.desktop.log()}{self.desktop.server_state()}")
        if self.xvfb is not None and self.xvfb.poll() is not None:
            return f"the X server ended with {self.xvfb.returncode}{self.desktop.server_state()}"
        return None

    @contextlib.contextmanager
    def window_manager_paused(self):
        """The window manager stopped for the block, as a busy machine may
        leave it without the processor: requests to it wait until the block
        ends."""
        with process_stopped(self.wm.pid):
            yield

    def kill_display(self):
        _VITAL.pop(id(self), None)   # ended on purpose
        self.desktop.kill_display()

    def stop(self):
        _VITAL.pop(id(self), None)
        os.sched_setaffinity(0, allowed_cpus())
        self.desktop.stop()

    def run(self, command, check=True):
        result = subprocess.run(command, env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        if check and result.returncode != 0:
            raise subprocess.CalledProcessError(result.returncode, command, result.stdout,
                                                result.stderr)
        return result.stdout.decode(errors="replace")

    def search(self, *terms):
        """The windows xdotool finds by terms (`--pid`, `--class` and so on).
        Its search ends at an X error, with part of the list or none, when a
        window goes while it walks the tree (a dialog closing, a frame the
        window manager drops): such a search is made again."""
        for _ in range(50):
            result = subprocess.run(["xdotool", "search", *terms], env=self.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            if b"X Error" not in result.stderr:
                break
        else:
            raise AssertionError(f"xdotool search {' '.join(terms)}: an X error in every try: "
                                 f"{result.stderr.decode(errors='replace')[:500]}")
        return [int(w) for w in result.stdout.split()]

    def run_bytes(self, command):
        result = subprocess.run(command, env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60, check=True)
        return result.stdout

    # ---- Looking -------------------------------------------------------------

    def screenshot(self):
        return Image(self.run_bytes(["import", "-window", "root", "-depth", "8", "ppm:-"]))

    def save_screenshot(self, path, crop=None):
        command = ["import", "-window", "root"]
        if crop:
            x, y, w, h = crop
            command += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        self.run(command + [path])

    def prop(self, window, name):
        return self.run(["xprop", "-id", str(window), name], check=False)

    def title(self, window):
        """WM_NAME and _NET_WM_NAME, as the window manager would show them."""
        names = {}
        for name in ("WM_NAME", "_NET_WM_NAME", "WM_ICON_NAME", "_NET_WM_ICON_NAME"):
            match = re.search(r'= "(.*)"', self.prop(window, name))
            names[name] = match.group(1) if match else None
        return names

    def wm_state(self, window):
        """The atoms of _NET_WM_STATE."""
        out = self.prop(window, "_NET_WM_STATE")
        if "=" not in out:
            return set()
        return {a.strip() for a in out.split("=", 1)[1].split(",") if a.strip()}

    def iconic(self, window):
        return "Iconic" in self.prop(window, "WM_STATE")

    def net_wm_icon(self, window):
        """(width, height, [0xAARRGGBB...]) of the first picture, or None."""
        out = self.run(["xprop", "-id", str(window), "-notype", "-f", "_NET_WM_ICON", "32c",
                        "=$0+", "_NET_WM_ICON"], check=False)
        if "=" not in out:
            return None
        values = [int(v) for v in out.split("=", 1)[1].replace("\n", "").split(",") if v.strip()]
        if len(values) < 2:
            return None
        width, height = values[0], values[1]
        pixels = values[2:2 + width * height]
        if len(pixels) != width * height:
            return None
        return width, height, pixels

    def frame_extents(self, window):
        """(left, right, top, bottom) of the frame round window, None while it
        has none."""
        if self.desktop.frame_from_tree:
            return self.visible_frame_extents(window)
        out = self.prop(window, "_NET_FRAME_EXTENTS")
        numbers = re.findall(r"\d+", out.split("=", 1)[1]) if "=" in out else []
        if len(numbers) != 4:
            return self.tree_frame_extents(window) if self.desktop.tiles else None
        left, right, top, bottom = (int(n) for n in numbers)
        return left, right, top, bottom

    def tree_frame_extents(self, window):
        """The frame window round window, as the window tree has it (a tiling
        window manager that reports no extents); None while not framed."""
        top = self.toplevel(window)
        if top == window or self.wm_state_name(window) != "Normal":
            return None
        tx, ty, tw, th = self.client_geometry(top)
        x, y, w, h = self.client_geometry(window)
        return x - tx, tx + tw - (x + w), y - ty, ty + th - (y + h)

    def toplevel(self, window):
        """The child of the root that holds window (its frame, if framed)."""
        for _ in range(32):
            out = self.run(["xwininfo", "-tree", "-id", str(window)])
            root = int(re.search(r"Root window id: (0x[0-9a-f]+)", out).group(1), 16)
            parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", out).group(1), 16)
            if parent in (root, 0):
                return window
            window = parent
        raise ValueError("no top-level window above")

    def window_image(self, window):
        """A window's own picture, as it shows (on a rootless server the
        root window shows nothing)."""
        return Image(self.run_bytes(["import", "-window", str(window), "-depth", "8", "ppm:-"]))

    def visible_frame_extents(self, window):
        """The frame as it shows, measured on the frame window's picture: a
        compositor's frame window also holds a shadow, black in the
        picture, that is not part of the window a person sees."""
        top = self.toplevel(window)
        if top == window:
            return None
        tx, ty, _, _ = self.client_geometry(top)
        x, y, w, h = self.client_geometry(window)
        picture = self.window_image(top)
        cx, cy = x - tx, y - ty
        row = [i for i in range(picture.width) if picture.pixel(i, cy + h // 2) != BLACK]
        col = [j for j in range(picture.height) if picture.pixel(cx + w // 2, j) != BLACK]
        if not row or not col or row[0] > cx or col[0] > cy:
            return None   # not drawn yet
        return cx - row[0], row[-1] + 1 - (cx + w), cy - col[0], col[-1] + 1 - (cy + h)

    def client_geometry(self, window):
        out = self.run(["xwininfo", "-id", str(window)])
        fields = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                           ("w", "Width"), ("h", "Height")):
            fields[key] = int(re.search(label + r":\s+(-?\d+)", out).group(1))
        return fields["x"], fields["y"], fields["w"], fields["h"]

    def frame_geometry(self, window):
        """The whole window, frame included: (x, y, width, height)."""
        extents = self.frame_extents(window)
        if extents is None:
            return None
        left, right, top, bottom = extents
        x, y, w, h = self.client_geometry(window)
        return x - left, y - top, w + left + right, h + top + bottom

    def wm_state_name(self, window):
        """WM_STATE as the window manager set it: Normal, Iconic, or None."""
        match = re.search(r"window state:\s*(\w+)", self.prop(window, "WM_STATE"))
        return match.group(1) if match else None

    def describe(self, window):
        """What a person and the window manager see of window, for a failing
        wait to report: placement, states and title."""
        if window is None:
            return "no window yet"
        parts = []
        for label, look in (("frame", lambda: self.frame_geometry(window)),
                            ("client", lambda: self.client_geometry(window)),
                            ("frame extents", lambda: self.frame_extents(window)),
                            ("WM_STATE", lambda: self.wm_state_name(window)),
                            ("_NET_WM_STATE", lambda: sorted(self.wm_state(window))),
                            ("title", lambda: self.title(window)["WM_NAME"]),
                            ("icon title", lambda: self.title(window)["WM_ICON_NAME"])):
            parts.append(f"{label} {describe_safely(look)}")
        return f"window {window:#x}: " + ", ".join(parts)

    def override_redirect_windows(self):
        """Mapped windows of the root that the window manager does not frame
        (popup menus), as a set of ids."""
        out = self.run(["xwininfo", "-root", "-children"])
        ids = set()
        for match in re.finditer(r"^\s+(0x[0-9a-f]+)", out, re.M):
            wid = match.group(1)
            info = self.run(["xwininfo", "-id", wid], check=False)
            if "Override Redirect State: yes" in info and "Map State: IsViewable" in info:
                ids.add(int(wid, 16))
        return ids

    # ---- Acting ----------------------------------------------------------------

    def click(self, x, y, button=1):
        if self.desktop.rootless:
            # A warped pointer ends a rootless Xwayland that has no pointer
            # of its own (weston's headless one); XTest's motion does not.
            fake_click(self.env, x, y, button)
            return
        self.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)])

    def close_window(self, window):
        """The window manager's close button: _NET_CLOSE_WINDOW where it
        takes that, else the WM_DELETE_WINDOW message its button sends."""
        if "_NET_CLOSE_WINDOW" in self.run(["xprop", "-root", "_NET_SUPPORTED"], check=False):
            self.run(["wmctrl", "-i", "-c", hex(window)])
            return
        send_delete_window(self.env, window)

    def key(self, *keys):
        self.run(["xdotool", "key", "--delay", "50"] + list(keys))

    def activate(self, window):
        self.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)


# The first line of a report of AddressSanitizer, LeakSanitizer or
# UndefinedBehaviorSanitizer, in a gauge built with them.


def client_pixels(session, window):
    """The client area's pixels by (x, y), with its width and height."""
    x, y, w, h = session.client_geometry(window)
    shot, x, y = client_shot(session, window, x, y)
    return {(i, j): shot.pixel(x + i, y + j) for i in range(w) for j in range(h)}, w, h


def client_shot(session, window, x, y):
    """A picture holding the client area at (x, y) in it: the screen's, or
    on a rootless server the window's own, at (0, 0)."""
    if session.desktop.rootless:
        return session.window_image(window), 0, 0
    return session.screenshot(), x, y


def column(pixels, x, height):
    return [pixels[(x, y)] for y in range(height)]


def topmost_black_row(pixels, x, height):
    """The highest row of column x that is black, or None."""
    for y in range(height):
        if pixels[(x, y)] == BLACK:
            return y
    return None


# A colour the gauge's palette does not have.
MARK = (1, 2, 3)


def libx11():
    """libX11 through ctypes, with the signatures of the calls the harness
    and the benchmarks' plain clients make."""
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    vp, ul, i, ui, s = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint, ctypes.c_char_p
    signatures = {
        "XOpenDisplay": (vp, [s]),
        "XCloseDisplay": (i, [vp]),
        "XDefaultScreen": (i, [vp]),
        "XRootWindow": (ul, [vp, i]),
        "XDefaultVisual": (vp, [vp, i]),
        "XCreateSimpleWindow": (ul, [vp, ul, i, i, ui, ui, ui, ul, ul]),
        "XSelectInput": (i, [vp, ul, ctypes.c_long]),
        "XMapWindow": (i, [vp, ul]),
        "XCreatePixmap": (ul, [vp, ul, ui, ui, ui]),
        "XCreateGC": (vp, [vp, ul, ul, vp]),
        "XFreeGC": (i, [vp, vp]),
        "XSetForeground": (i, [vp, vp, ul]),
        "XFillRectangle": (i, [vp, ul, vp, i, i, ui, ui]),
        "XDrawPoint": (i, [vp, ul, vp, i, i]),
        "XCreateImage": (vp, [vp, vp, ui, i, i, s, ui, ui, i, i]),
        "XPutImage": (i, [vp, ul, vp, vp, i, i, i, i, ui, ui]),
        "XCopyArea": (i, [vp, ul, ul, vp, i, i, ui, ui, i, i]),
        "XStoreName": (i, [vp, ul, s]),
        "XInternAtom": (ul, [vp, s, i]),
        "XChangeProperty": (i, [vp, ul, ul, ul, i, i, s, i]),
        "XSendEvent": (i, [vp, ul, i, ctypes.c_long, vp]),
        "XPending": (i, [vp]),
        "XNextEvent": (i, [vp, vp]),
        "XFlush": (i, [vp]),
        "XSync": (i, [vp, i]),
    }
    for name, (restype, argtypes) in signatures.items():
        function = getattr(x, name)
        function.restype, function.argtypes = restype, argtypes
    return x


@contextlib.contextmanager
def opened_display(env):
    """A libX11 connection to the display of env, with its authority file."""
    xlib = libx11()
    saved = os.environ.get("XAUTHORITY")
    if env.get("XAUTHORITY"):
        os.environ["XAUTHORITY"] = env["XAUTHORITY"]
    try:
        display = xlib.XOpenDisplay(env["DISPLAY"].encode())
    finally:
        if saved is None:
            os.environ.pop("XAUTHORITY", None)
        else:
            os.environ["XAUTHORITY"] = saved
    if not display:
        raise RuntimeError("cannot open " + env["DISPLAY"])
    try:
        yield xlib, display
    finally:
        xlib.XCloseDisplay(display)


@contextlib.contextmanager
def panel(env, x, y, width, height, strut):
    """A dock window at (x, y) that keeps strut (left, right, top, bottom,
    then the twelve values' ranges) off the work area while the block runs,
    as a panel added to the desktop does."""
    with opened_display(env) as (xlib, display):
        root = xlib.XRootWindow(display, xlib.XDefaultScreen(display))
        window = xlib.XCreateSimpleWindow(display, root, x, y, width, height, 0, 0, 0)

        def longs(name, type_name, values):
            data = (ctypes.c_long * len(values))(*values)
            xlib.XChangeProperty(display, window, xlib.XInternAtom(display, name, 0),
                                 xlib.XInternAtom(display, type_name, 0), 32, 0,
                                 ctypes.cast(data, ctypes.c_char_p), len(values))
        longs(b"_NET_WM_WINDOW_TYPE", b"ATOM",
              [xlib.XInternAtom(display, b"_NET_WM_WINDOW_TYPE_DOCK", 0)])
        longs(b"_NET_WM_STRUT_PARTIAL", b"CARDINAL", list(strut))
        xlib.XMapWindow(display, window)
        xlib.XSync(display, 0)
        yield window


@contextlib.contextmanager
def property_writes(env, window, name):
    """Listens for writes of window's property name from the start of the
    block on, and yields a function that returns as soon as the server
    tells of the next one: a process stopped then is held up just after
    that write, as a busy processor may hold it up there."""
    i, ul, vp = ctypes.c_int, ctypes.c_ulong, ctypes.c_void_p

    # XPropertyEvent, padded to the size of an XEvent.
    class PropertyEvent(ctypes.Structure):
        _fields_ = [("type", i), ("serial", ul), ("send_event", i), ("display", vp),
                    ("window", ul), ("atom", ul), ("time", ul), ("state", i),
                    ("pad", ctypes.c_long * 24)]
    property_notify, property_change_mask = 28, 1 << 22
    with opened_display(env) as (xlib, display):
        atom = xlib.XInternAtom(display, name.encode(), 0)
        xlib.XSelectInput(display, window, property_change_mask)
        xlib.XSync(display, 0)
        event = PropertyEvent()

        def next_write(timeout=DEFAULT_TIMEOUT):
            deadline = time.monotonic() + timeout
            while True:
                # Polled, not waited for in a tool: what follows must come
                # close after the write.
                while not xlib.XPending(display):
                    if time.monotonic() > deadline:
                        raise AssertionError(f"timed out after {timeout} s waiting for {name} "
                                             "to be set")
                    time.sleep(0.0002)
                xlib.XNextEvent(display, ctypes.byref(event))
                if event.type == property_notify and event.window == window and \
                        event.atom == atom:
                    return
        yield next_write


def send_delete_window(env, window):
    """WM_PROTOCOLS / WM_DELETE_WINDOW to window, as a close button sends."""
    i, ul, vp, l = ctypes.c_int, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_long

    # XClientMessageEvent: type, serial, send_event, display, window,
    # message_type, format, data.
    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", i), ("serial", ul), ("send_event", i), ("display", vp),
                    ("window", ul), ("message_type", ul), ("format", i), ("data", l * 5),
                    ("pad", l * 16)]
    with opened_display(env) as (xlib, display):
        protocols = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        delete = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event = ClientMessage(type=33, window=window, message_type=protocols, format=32)
        event.data[0] = delete
        event.data[1] = 0   # CurrentTime
        xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        xlib.XSync(display, 0)


def fake_click(env, x, y, button):
    """Moves the pointer to (x, y) and clicks button, through XTest, on the
    display of env (with its authority file)."""
    vp, i, ui, ul = ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    xtst.XTestFakeMotionEvent.argtypes = [vp, i, i, i, ul]
    xtst.XTestFakeButtonEvent.argtypes = [vp, ui, i, ul]
    with opened_display(env) as (xlib, display):
        xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
        xlib.XSync(display, 0)
        # Pressed where the pointer now is, as xdotool's click does.
        xtst.XTestFakeButtonEvent(display, button, 1, 0)
        xtst.XTestFakeButtonEvent(display, button, 0, 0)
        xlib.XSync(display, 0)


def paint_over_and_expose(session, window):
    """Paints the window over in MARK from another client, as stale pixels
    would lie there, and tells it its whole area needs painting, as when a
    window that covered it goes away."""
    xlib = libx11()
    i, ul, vp = ctypes.c_int, ctypes.c_ulong, ctypes.c_void_p
    display = xlib.XOpenDisplay(session.display.encode())
    if not display:
        raise RuntimeError("cannot open " + session.display)
    try:
        _, _, w, h = session.client_geometry(window)
        gc = xlib.XCreateGC(display, window, 0, None)
        xlib.XSetForeground(display, gc, (MARK[0] << 16) | (MARK[1] << 8) | MARK[2])
        xlib.XFillRectangle(display, window, gc, 0, 0, w, h)
        xlib.XFreeGC(display, gc)
        # XExposeEvent: type, serial, send_event, display, window, x, y,
        # width, height, count.
        class Expose(ctypes.Structure):
            _fields_ = [("type", i), ("serial", ul), ("send_event", i), ("display", vp),
                        ("window", ul), ("x", i), ("y", i), ("width", i), ("height", i),
                        ("count", i), ("pad", ctypes.c_long * 16)]
        event = Expose(type=12, window=window, x=0, y=0, width=w, height=h, count=0)
        xlib.XSendEvent(display, window, 0, 1 << 15, ctypes.byref(event))   # ExposureMask
        xlib.XSync(display, 0)
    finally:
        xlib.XCloseDisplay(display)


def window_picture(session, window):
    """The pixels of a window as it shows on the screen, row by row."""
    x, y, w, h = session.client_geometry(window)
    shot, x, y = client_shot(session, window, x, y)
    return [[shot.pixel(x + i, y + j) for i in range(w)] for j in range(h)]


def new_popups(session, before, count):
    """Waits until count popup windows beyond those in before are shown, and
    returns them in the order they appeared (by id)."""
    def found():
        fresh = session.override_redirect_windows() - before
        return sorted(fresh) if len(fresh) >= count else None
    return wait_for(found, f"{count} popup menu window(s)",
                    seen=lambda: f"popups {sorted(session.override_redirect_windows())}, "
                                 f"{len(before)} of them there before", gone=session.gone)
