"""The desktops an end-to-end test runs the gauge under: an X server
(Xvfb) with a window manager, or a Wayland compositor with its Xwayland;
and the waiting and the processors that every part of the harness shares.
"""

import contextlib
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

# Waits are generous: the gauge runs at idle priority and may get little of
# the processor on a busy machine.
DEFAULT_TIMEOUT = 120.0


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


@contextlib.contextmanager
def process_stopped(pid):
    """The process stopped (SIGSTOP) for the block, and let go on after it."""
    os.kill(pid, signal.SIGSTOP)
    try:
        yield
    finally:
        os.kill(pid, signal.SIGCONT)


def taskset(cpus, command):
    return ["taskset", "-c", ",".join(str(c) for c in cpus)] + list(command)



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

