"""The gauge in an end-to-end test: the real wexa binary started on a
session's display with a settings file of its own, the test case that
starts one, and the loads and helpers the tests run beside it.
"""

import contextlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

from e2e_desktops import DEFAULT_TIMEOUT, process_stopped, taskset, wait_for, watched_cpu
from e2e_session import XSession

SKY_BLUE = (166, 202, 240)
# Where a gauge without settings puts its whole window: x, y, width, height.
DEFAULT_GEOMETRY = (0, 0, 150, 75)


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
        with process_stopped(self.proc.pid):
            yield

    def windows(self):
        return self.session.search("--pid", str(self.proc.pid))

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
    framed = lambda: [w for w in session.search("--class", "xmessage")
                      if session.frame_extents(w) is not None]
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
