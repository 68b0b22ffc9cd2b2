"""Drives the real wexa on a virtual X server under a real window manager,
and looks at it the way a person would: window placement and title,
screenshots, the window manager's properties, clicks and keys.

Standard library only; the X tools (Xvfb, openbox, xdotool, xprop, xwininfo,
ImageMagick's import) do the talking to the display, and libX11 itself
where no tool does (painting over a window).
"""

import contextlib
import ctypes
import ctypes.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

# Waits are generous: the gauge runs at idle priority and may get little of
# the processor on a busy machine.
DEFAULT_TIMEOUT = 120.0

SKY_BLUE = (166, 202, 240)
# Where a gauge without settings puts its whole window: x, y, width, height.
DEFAULT_GEOMETRY = (0, 0, 150, 75)
BLACK = (0, 0, 0)


_NO_ANSWER = object()

# The X servers and window managers of the sessions running now, by
# session: once one has ended, what a wait waits for can no longer come.
_VITAL = {}


def ended_vital_process():
    """What ended of a running session's desktop, or None."""
    for processes in _VITAL.values():
        for name, proc in processes:
            if proc is not None and proc.poll() is not None:
                return f"{name} ended with {proc.returncode}"
    return None


def wait_for(condition, what, timeout=DEFAULT_TIMEOUT, interval=0.1, seen=None, gone=None):
    """Polls condition() until it returns something true, and returns it.
    Giving up, it says what it saw: the condition's last answer or error,
    and seen(), when given, describing the state the condition looks at.
    gone(), when given, says why what is awaited can no longer come (a
    process it needs ended), or nothing: the wait then ends at once. It
    gives up at once too when a running session's desktop has gone."""
    deadline = time.monotonic() + timeout
    last_error = None
    last_answer = _NO_ANSWER
    while True:
        reason = gone() if gone is not None else None
        if reason:
            raise AssertionError(f"gave up waiting for {what}: {reason}")
        try:
            value = condition()
            if value:
                return value
            last_answer, last_error = value, None
        except (subprocess.CalledProcessError, ValueError, KeyError, TypeError,
                AttributeError, IndexError) as error:
            last_error = error
        ended = ended_vital_process()
        if ended or time.monotonic() > deadline:
            saw = [ended] if ended else []
            if last_error is not None:
                saw.append(f"last error: {last_error}")
            elif last_answer is not _NO_ANSWER:
                saw.append(f"last answer: {last_answer!r}")
            if seen is not None:
                saw.append(f"seen: {describe_safely(seen)}")
            given_up = "gave up" if ended else f"timed out after {timeout:.0f} s"
            raise AssertionError(f"{given_up} waiting for {what}; " + "; ".join(saw))
        time.sleep(interval)


def describe_safely(seen):
    try:
        return seen()
    except Exception as error:   # a report must not hide the timeout
        return f"(could not look: {error!r})"


# The processors this run may use, before the harness keeps itself off one.
_ALLOWED = sorted(os.sched_getaffinity(0))


def allowed_cpus():
    return list(_ALLOWED)


def watched_cpu():
    """The processor the gauge is pinned to in the tests: the last one we
    may use, so that the X server and the window manager can stay off it."""
    return allowed_cpus()[-1]


def other_cpus(cpu):
    rest = [c for c in allowed_cpus() if c != cpu]
    return rest or [cpu]


def taskset(cpus, command):
    return ["taskset", "-c", ",".join(str(c) for c in cpus)] + list(command)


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


def start_xvfb(cpus, width, height, own_session=False, log=None):
    """Xvfb on a free display number (it picks one and tells us), on the
    given processors, its output to the file log if named. Returns the
    process and the display name."""
    read_end, write_end = os.pipe()
    # -noreset: a server that resets when its last client leaves (a poll of
    # ours) drops a client still connecting, such as the window manager.
    command = taskset(cpus, ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                             "-noreset", "-screen", "0", f"{width}x{height}x24"])
    out = open(log, "wb") if log else subprocess.DEVNULL
    try:
        xvfb = subprocess.Popen(command, pass_fds=(write_end,), stdout=out, stderr=out,
                                start_new_session=own_session)
    finally:
        if log:
            out.close()
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                raise RuntimeError("Xvfb ended before telling its display number")
            number += chunk
    return xvfb, ":" + number.decode().strip()


def display_env(display):
    """Our environment pointed at display, without the benchmark's switch."""
    env = dict(os.environ, DISPLAY=display)
    env.pop("WEXA_PASS_REPORT", None)
    return env


class Desktop:
    """A window manager (or a Wayland compositor with its Xwayland) that an
    XSession runs. Each kind says how it starts, when it is ready, and what
    it shows of a window."""

    name = None
    # The X server is a rootless Xwayland: the root window shows nothing,
    # so pictures are taken of single windows.
    rootless = False
    # Reports no _NET_FRAME_EXTENTS: the frame is measured from the window
    # tree and the frame's picture.
    frame_from_tree = False
    # Tiles windows: the gauge stands where the window manager puts it.
    tiles = False
    # Root properties the window manager has set once it is ready to manage.
    ready_properties = ("_NET_SUPPORTING_WM_CHECK",)

    def __init__(self):
        self.proc = None
        self.xvfb = None
        self.folder = None

    def start(self, session, cpus):
        """Starts the X server and the window manager; returns the display's
        environment for clients."""
        raise NotImplementedError

    def stop(self):
        for proc in (self.proc, self.xvfb):
            if proc and proc.poll() is None:
                # Each started in a session of its own: its helpers (a bus,
                # Xwayland) go with it.
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(proc.pid, signal.SIGTERM)
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    with contextlib.suppress(ProcessLookupError):
                        os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)

    def log(self, name="log"):
        path = os.path.join(self.folder, name) if self.folder else None
        if not path or not os.path.exists(path):
            return ""
        with open(path, "rb") as f:
            return f.read().decode(errors="replace")[-2000:]

    def server_state(self):
        """How our own X server is, for a window manager that ended."""
        if not self.xvfb:
            return ""
        state = "running" if self.xvfb.poll() is None else f"ended with {self.xvfb.returncode}"
        return f"; Xvfb {state}, its log: {self.log('xvfb.log')}"

    def kill_display(self):
        """The X server goes away, as when the session's display is lost."""
        victim = self.xvfb or self.proc
        os.killpg(victim.pid, signal.SIGKILL)
        victim.wait()

    def _spawn(self, cpus, command, env):
        self.folder = self.folder or tempfile.mkdtemp(prefix=f"wexa-{self.name}-")
        log = open(os.path.join(self.folder, "log"), "wb")
        try:
            return subprocess.Popen(taskset(cpus, command), env=env, stdout=log, stderr=log,
                                    stdin=subprocess.DEVNULL, start_new_session=True)
        finally:
            log.close()


class XvfbDesktop(Desktop):
    """Xvfb with an X window manager on it."""

    command = ()

    def wm_env(self, env):
        return env

    def start(self, session, cpus):
        # In a session of its own, so that stopping it reaches nothing else.
        self.folder = tempfile.mkdtemp(prefix=f"wexa-{self.name}-")
        self.xvfb, display = start_xvfb(cpus, session.width, session.height, own_session=True,
                                        log=os.path.join(self.folder, "xvfb.log"))
        env = display_env(display)
        self.proc = self._spawn(cpus, list(self.command), self.wm_env(dict(env)))
        return env


class Openbox(XvfbDesktop):
    name = "openbox"
    command = ("openbox", "--sm-disable")
    # Openbox announces itself before it has loaded its theme and set up the
    # desktops; a window mapped in between may never be managed.
    ready_properties = ("_NET_SUPPORTING_WM_CHECK", "_OB_THEME", "_NET_WORKAREA",
                        "_NET_CLIENT_LIST")


class Xfwm4(XvfbDesktop):
    name = "xfwm4"
    # Its settings come from xfconfd, which a private bus starts.
    command = ("dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable")
    ready_properties = ("_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA")


class Fvwm(XvfbDesktop):
    name = "fvwm"
    command = ("fvwm",)
    ready_properties = ("_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA", "_NET_CLIENT_LIST")


class Icewm(XvfbDesktop):
    name = "icewm"
    command = ("icewm",)
    ready_properties = ("_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA", "_NET_CLIENT_LIST")


class Kwin(XvfbDesktop):
    """KDE's kwin on X11, without compositing (Xvfb has no GL), with its
    own settings in a folder of its own."""
    name = "kwin"
    command = ("dbus-run-session", "--", "kwin_x11", "--replace")
    ready_properties = ("_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST", "_NET_DESKTOP_NAMES")
    kwinrc = ""

    def wm_env(self, env):
        config = os.path.join(self.folder, "config")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "kwinrc"), "w") as f:
            f.write("[Compositing]\nEnabled=false\n" + self.kwinrc)
        os.chmod(self.folder, 0o700)
        env.update(XDG_CONFIG_HOME=config, HOME=self.folder, XDG_RUNTIME_DIR=self.folder,
                   KWIN_COMPOSE="N",
                   QT_QPA_PLATFORM="xcb")
        return env

    def start(self, session, cpus):
        self.folder = tempfile.mkdtemp(prefix=f"wexa-{self.name}-")
        return super().start(session, cpus)


class KwinBare(Kwin):
    """kwin with no decoration plugin: it frames windows with nothing."""
    name = "kwin bare"
    kwinrc = "[org.kde.kdecoration2]\nNoPlugin=true\n"


class I3(XvfbDesktop):
    """i3, tiling: it gives the gauge a tile, whatever the gauge asks."""
    name = "i3"
    tiles = True
    ready_properties = ("_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST")

    def start(self, session, cpus):
        self.folder = tempfile.mkdtemp(prefix=f"wexa-{self.name}-")
        config = os.path.join(self.folder, "config")
        with open(config, "w") as f:
            f.write("# i3 config file (v4)\nfont pango:monospace 8\n")
        self.command = ("i3", "-c", config)
        return super().start(session, cpus)


class Awesome(XvfbDesktop):
    """awesome with its own default settings: floating windows."""
    name = "awesome"
    # Its tags, named once its settings have run.
    ready_properties = ("_NET_SUPPORTING_WM_CHECK", "_NET_DESKTOP_NAMES")

    def wm_env(self, env):
        env.update(HOME=self.folder, XDG_CONFIG_HOME=os.path.join(self.folder, "config"))
        return env

    def start(self, session, cpus):
        self.folder = tempfile.mkdtemp(prefix=f"wexa-{self.name}-")
        self.command = ("awesome",)
        return super().start(session, cpus)


class WaylandDesktop(Desktop):
    """A headless Wayland compositor whose Xwayland serves the clients, in a
    private runtime folder; the display is read from its log."""

    rootless = True
    display_line = None   # the log's line naming the display, with (\d+)

    def compositor(self, session, socket):
        raise NotImplementedError

    def client_env(self, display):
        env = display_env(display)
        env.pop("WAYLAND_DISPLAY", None)
        env["XDG_RUNTIME_DIR"] = self.folder
        return env

    def start(self, session, cpus):
        self.folder = tempfile.mkdtemp(prefix=f"wexa-{self.name}-")
        os.chmod(self.folder, 0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "WEXA_PASS_REPORT")}
        env["XDG_RUNTIME_DIR"] = self.folder
        socket = "wexa-wayland-0"
        self.proc = self._spawn(cpus, self.compositor(session, socket), env)

        def display():
            if self.proc.poll() is not None:
                raise AssertionError(f"{self.name} ended with {self.proc.returncode}: {self.log()}")
            match = re.search(self.display_line, self.log())
            return match and ":" + match.group(1)
        name = wait_for(display, f"{self.name} to name its X display", timeout=60,
                        seen=self.log)
        return self.client_env(name)


class Weston(WaylandDesktop):
    name = "weston"
    frame_from_tree = True
    display_line = r"xserver listening on display :(\d+)"

    def compositor(self, session, socket):
        return ["weston", "--use-pixman", "--backend=headless-backend.so", "--xwayland",
                f"--width={session.width}", f"--height={session.height}",
                f"--socket={socket}", "--log=" + os.path.join(self.folder, "log")]

    def _spawn(self, cpus, command, env):
        # Weston writes its own log.
        return subprocess.Popen(taskset(cpus, command), env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                                start_new_session=True)


class Mutter(WaylandDesktop):
    name = "mutter"
    display_line = r"Using public X11 display :(\d+)"
    ready_properties = ("_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA")

    def compositor(self, session, socket):
        return ["dbus-run-session", "--", "mutter", "--headless", "--wayland",
                "--virtual-monitor", f"{session.width}x{session.height}",
                f"--wayland-display={socket}"]

    def client_env(self, display):
        env = super().client_env(display)
        env["XDG_SESSION_TYPE"] = "wayland"
        auth = wait_for(lambda: [f for f in os.listdir(self.folder)
                                 if f.startswith(".mutter-Xwaylandauth.")],
                        "mutter's Xwayland authority file", timeout=60, seen=self.log)
        env["XAUTHORITY"] = os.path.join(self.folder, auth[0])
        return env


DESKTOPS = {d.name: d for d in (Openbox, Xfwm4, Fvwm, Icewm, Weston, Mutter, Kwin, KwinBare,
                                 I3, Awesome)}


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
        os.kill(self.wm.pid, signal.SIGSTOP)
        try:
            yield
        finally:
            os.kill(self.wm.pid, signal.SIGCONT)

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
SANITIZER_REPORT = re.compile(r"ERROR: \w*Sanitizer|: runtime error: |Sanitizer:DEADLYSIGNAL")


class Gauge:
    """One run of wexa from a fresh folder of its own (its settings file
    lands beside it), pinned to one processor."""

    def __init__(self, session, cpu=None, args=(), settings=None, env=None, cgroup=None,
                 new_session=False, user=None):
        """cgroup: a cgroup folder to start it in, as a desktop starts an
        app in a scope of its own; new_session: in a session of its own;
        user: the (uid, gid) to run it as, from root."""
        binary = os.environ.get("WEXA_BINARY")
        if not binary or not os.path.exists(binary):
            raise RuntimeError("WEXA_BINARY must name the built wexa program")
        self.session = session
        self.cpu = watched_cpu() if cpu is None else cpu
        self.folder = tempfile.mkdtemp(prefix="wexa-e2e-")
        self.binary = os.path.join(self.folder, "wexa")
        shutil.copy2(binary, self.binary)
        if settings is not None:
            with open(self.settings_path(), "w") as f:
                f.write(settings)
        if user is not None:
            for path in (self.folder, self.binary) + ((self.settings_path(),) if settings else ()):
                os.chown(path, *user)
        run_env = dict(session.env)
        run_env.update(env or {})
        self.stderr_path = os.path.join(self.folder, "stderr.txt")
        self._stderr = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen(taskset([self.cpu], [self.binary] + list(args)),
                                     env=run_env, cwd=self.folder, stdout=subprocess.DEVNULL,
                                     stderr=self._stderr, start_new_session=new_session,
                                     preexec_fn=join_cgroup(cgroup, user))
        self.window = None

    def settings_path(self):
        return os.path.join(self.folder, "wexa.INI")

    def settings(self):
        with open(self.settings_path()) as f:
            return f.read()

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        """Ends the gauge as the session would (SIGTERM), which it answers
        by saving and exiting 0; fails if it did not, or if a sanitizer
        reported anything meanwhile."""
        if self._stderr.closed:
            return
        ended_by_us = None
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                ended_by_us = self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._stderr.close()
        stderr = self.stderr()
        shutil.rmtree(self.folder, ignore_errors=True)
        report = SANITIZER_REPORT.search(stderr)
        if report:
            raise AssertionError(f"a sanitizer reported: {stderr[report.start():][:4000]}")
        if ended_by_us not in (None, 0):
            raise AssertionError(f"wexa ended with {ended_by_us} on SIGTERM: {stderr[-2000:]}")

    @contextlib.contextmanager
    def paused(self):
        """wexa stopped for the block, as a busy processor may hold it up:
        what the window manager does meanwhile reaches it afterwards."""
        os.kill(self.proc.pid, signal.SIGSTOP)
        try:
            yield
        finally:
            os.kill(self.proc.pid, signal.SIGCONT)

    def windows(self):
        out = self.session.run(["xdotool", "search", "--pid", str(self.proc.pid)], check=False)
        return [int(w) for w in out.split()]

    def main_window(self, timeout=DEFAULT_TIMEOUT):
        """The gauge's own window: ours, framed, with a title that is not a
        message box's."""
        def find():
            if self.proc.poll() is not None:
                raise AssertionError(f"wexa ended with {self.proc.returncode}: {self.stderr()}")
            for w in self.windows():
                if self.session.frame_extents(w) is None:
                    continue
                if self.session.title(w)["WM_NAME"] == "WEXA":
                    continue
                return w
            return None
        self.window = wait_for(find, "the gauge's window", timeout, seen=self.describe_windows,
                               gone=self.session.gone)
        return self.window

    def ended(self):
        """How the process ended, with what it said, or None while it runs."""
        if self.proc.poll() is None:
            return None
        try:
            said = self.stderr()[-2000:]
        except OSError:   # stopped: its folder is gone
            said = ""
        return f"wexa ended with {self.proc.returncode}: {said!r}"

    def describe_windows(self):
        """The process and each of its windows, as a failing wait reports them."""
        state = "running" if self.proc.poll() is None else f"ended with {self.proc.returncode}"
        windows = self.windows()
        looks = "; ".join(self.session.describe(w) for w in windows) if windows else "no windows"
        return f"wexa {state}, {looks}"

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        wait_for(lambda: self.proc.poll() is not None, "wexa to end", timeout,
                 seen=self.describe_windows)
        return self.proc.returncode


class GaugeTestCase(unittest.TestCase):
    """A test on its own virtual display, window manager and gauge, all
    taken down after it."""

    def start_gauge(self, at_default=False, late_window_manager=False, xft_dpi=None,
                    **gauge_options):
        """late_window_manager: openbox answers nothing until the gauge has
        made its window (and given up asking for the frame beforehand)."""
        cpu = gauge_options.get("cpu")
        self.session = XSession(keep_off=watched_cpu() if cpu is None else cpu, xft_dpi=xft_dpi)
        self.session.start()
        self.addCleanup(self.session.stop)
        if late_window_manager:
            with self.session.window_manager_paused():
                self.gauge = Gauge(self.session, **gauge_options)
                self.addCleanup(self.gauge.stop)
                wait_for(self.gauge.windows, "the gauge's window made",
                         seen=self.gauge.describe_windows)
        else:
            self.gauge = Gauge(self.session, **gauge_options)
            self.addCleanup(self.gauge.stop)
        self.window = self.gauge.main_window()
        if at_default:
            self.wait_for_geometry(DEFAULT_GEOMETRY, "the default placement")

    def seen(self, window=None):
        """A description of window (the gauge's by default) for wait_for,
        after how the gauge is if it has ended."""
        return lambda: "; ".join(filter(None, (
            self.gauge.ended(), self.session.describe(self.window if window is None else window))))

    def gone(self):
        """Why the gauge can show nothing more: it or the desktop ended."""
        return self.session.gone() or self.gauge.ended()

    def focus_on(self, window=None):
        """Activates window (the gauge's by default) until it has the
        keyboard focus: keys sent before a popup of its own has grabbed the
        keyboard then still reach the program, not some other window."""
        window = self.window if window is None else window
        focus = lambda: self.session.run(["xdotool", "getwindowfocus"], check=False).strip()
        def focused():
            self.session.activate(window)
            return focus() == str(window)
        wait_for(focused, "the keyboard focus on the window", seen=lambda: f"focus on {focus()}",
                 gone=self.gone)

    def popups_seen(self):
        """The popup windows on the screen, for wait_for."""
        return f"popups {sorted(self.session.override_redirect_windows())}"

    def wait_for_geometry(self, geometry, what, window=None, timeout=DEFAULT_TIMEOUT):
        return wait_for_geometry(self.session, self.window if window is None else window,
                                 geometry, what, timeout)


def wait_for_geometry(session, window, geometry, what, timeout=DEFAULT_TIMEOUT):
    """Waits for the whole window, frame included, at geometry (x, y, width,
    height; None in it matches anything) and returns where it is."""
    def there():
        got = session.frame_geometry(window)
        if got is not None and all(w is None or w == g for w, g in zip(geometry, got)):
            return got
        return None
    return wait_for(there, f"{what} {geometry}", timeout, seen=lambda: session.describe(window),
                    gone=session.gone)


def other_program(session, add_cleanup, seen=None):
    """Starts a window of another program, one that takes the keyboard, and
    returns it once the window manager has framed it."""
    proc = subprocess.Popen(["xmessage", "-geometry", "+600+500", "another program"],
                            env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    add_cleanup(lambda: (proc.kill(), proc.wait()))
    framed = lambda: [int(w) for w in session.run(
        ["xdotool", "search", "--class", "xmessage"], check=False).split()
        if session.frame_extents(int(w)) is not None]
    return wait_for(framed, "the other program's window", seen=seen)[0]


def session_endings(test):
    """The ways a session ends, each acting on test.gauge and test.session
    as they are when it is called."""
    return {
        "SIGTERM": lambda: test.gauge.proc.send_signal(signal.SIGTERM),
        "SIGHUP": lambda: test.gauge.proc.send_signal(signal.SIGHUP),
        "display lost": lambda: test.session.kill_display(),
    }


def join_cgroup(folder, user=None):
    """A preexec_fn that moves the child into the cgroup folder and then
    becomes user (uid, gid), or None when there is neither."""
    if folder is None and user is None:
        return None

    def join():
        if folder is not None:
            with open(os.path.join(folder, "cgroup.procs"), "w") as f:
                f.write(str(os.getpid()))
        if user is not None:
            os.setgroups([])
            os.setgid(user[1])
            os.setuid(user[0])
    return join


class BusyLoop:
    """A shell spinning on one processor, as a user would load it; with
    duties, busy that share of every 20 ms, taking the next share each
    second, round and round. cgroup: a cgroup folder to start it in;
    new_session False: in the caller's session (and so its autogroup)."""

    def __init__(self, cpu, duties=None, cgroup=None, new_session=True):
        if duties is None:
            command = ["sh", "-c", "while :; do :; done"]
        else:
            command = [sys.executable, "-c",
                       "import time\n"
                       "duties = %r\n"
                       "while True:\n"
                       "    t = time.monotonic()\n"
                       "    duty = duties[int(t) %% len(duties)]\n"
                       "    while time.monotonic() - t < 0.02 * duty: pass\n"
                       "    time.sleep(0.02 * (1 - duty))\n" % (list(duties),)]
        self.new_session = new_session
        self.proc = subprocess.Popen(taskset([cpu], command), start_new_session=new_session,
                                     preexec_fn=join_cgroup(cgroup))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        if self.proc.poll() is None:
            if self.new_session:
                os.killpg(self.proc.pid, signal.SIGKILL)
            else:
                self.proc.kill()
            self.proc.wait()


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
