"""One copy per user and display: a second start hands the focus to the
running copy and ends with 0, touching nothing; a stranger is refused; a
socket left by a copy that died is replaced; copies started together end
with exactly one running."""

import ctypes
import os
import re
import signal
import socket
import subprocess
import tempfile
import time
import unittest

from wexa_e2e import Gauge, XSession, new_popups, other_program, wait_for, watched_cpu

NOBODY = 65534


def folder_state(folder):
    """Every file of folder with its size and modification time."""
    state = {}
    for name in os.listdir(folder):
        st = os.stat(os.path.join(folder, name))
        state[name] = (st.st_size, st.st_mtime_ns)
    return state


class SingleCopy(unittest.TestCase):
    def setUp(self):
        self.session = XSession(keep_off=watched_cpu())
        self.session.start()
        self.addCleanup(self.session.stop)
        # A private runtime folder for this test, as a login session has.
        self.runtime = tempfile.mkdtemp(prefix="wexa-run-")
        os.chmod(self.runtime, 0o700)
        self.addCleanup(subprocess.run, ["rm", "-rf", self.runtime])
        self.env = {"XDG_RUNTIME_DIR": self.runtime}

    def start(self, args=()):
        gauge = Gauge(self.session, args=args, env=self.env)
        self.addCleanup(gauge.stop)
        gauge.main_window()
        return gauge

    def second_copy(self, gauge, display=None):
        """Runs the program again, as the same file; its exit code."""
        env = dict(self.session.env, **self.env)
        if display:
            env["DISPLAY"] = display
        result = subprocess.run([gauge.binary], env=env, cwd=gauge.folder, capture_output=True,
                                timeout=60)
        return result.returncode, result.stderr.decode(errors="replace")

    def seen_active(self):
        """The active window, as a failing wait reports it."""
        active = self.active_window()
        return f"active {self.session.describe(active)}" if active else "no active window"

    def active_window(self):
        out = self.session.run(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out.isdigit() else None

    def other_program(self):
        """A window of another program (one that takes the keyboard), given
        the focus."""
        if not getattr(self, "other", None):
            self.other = other_program(self.session, self.addCleanup, seen=self.seen_active)
        self.session.activate(self.other)
        wait_for(lambda: self.active_window() == self.other, "the other program active",
                 seen=self.seen_active)
        return self.other

    def open_controls(self, gauge):
        titled = lambda: [w for w in gauge.windows()
                          if self.session.title(w)["WM_NAME"] == "WEXA Controls"
                          and "IsViewable" in self.session.run(["xwininfo", "-id", str(w)])]
        base = self.session.override_redirect_windows()
        self.session.activate(gauge.window)
        self.session.key("shift+F10")
        new_popups(self.session, base, 1)
        self.session.key("o")
        new_popups(self.session, base, 2)
        self.session.key("o")
        return wait_for(titled, "the Controls dialog", seen=self.seen_active)[0]

    def test_a_second_start_focuses_the_main_window_and_touches_nothing(self):
        gauge = self.start()
        self.other_program()
        before = folder_state(gauge.folder)
        geometry = self.session.frame_geometry(gauge.window)
        # ":N.0" and "unix:N" are the same display as ":N".
        for display in (None, self.session.display + ".0", "unix" + self.session.display):
            with self.subTest(display=display):
                code, stderr = self.second_copy(gauge, display)
                self.assertEqual(code, 0, stderr)
                wait_for(lambda: self.active_window() == gauge.window, "the gauge active",
                         seen=self.seen_active)
                self.assertEqual(folder_state(gauge.folder), before)
                self.assertIsNone(gauge.proc.poll())
                self.assertEqual(self.session.frame_geometry(gauge.window), geometry)
                self.other_program()

    def test_the_focus_goes_to_an_open_controls_dialog(self):
        gauge = self.start()
        dialog = self.open_controls(gauge)
        self.other_program()
        windows = sorted(gauge.windows())
        code, stderr = self.second_copy(gauge)
        self.assertEqual(code, 0, stderr)
        wait_for(lambda: self.active_window() == dialog, "the Controls dialog active",
                 seen=self.seen_active)
        self.assertEqual(sorted(gauge.windows()), windows)

    def test_a_minimised_copy_stays_an_icon(self):
        gauge = self.start(args=["-iconic"])
        wait_for(lambda: self.session.iconic(gauge.window), "the gauge iconic",
                 seen=lambda: self.session.describe(gauge.window))
        code, stderr = self.second_copy(gauge)
        self.assertEqual(code, 0, stderr)
        # Whatever the window manager might do, it has had time to do it.
        time.sleep(1.0)
        self.assertTrue(self.session.iconic(gauge.window))

    def test_without_a_runtime_folder_the_copies_meet_in_the_home(self):
        home = tempfile.mkdtemp(prefix="wexa-home-")
        self.addCleanup(subprocess.run, ["rm", "-rf", home])
        # Empty is unset; the cache then is the home's.
        self.env = {"XDG_RUNTIME_DIR": "", "XDG_CACHE_HOME": "", "HOME": home}
        gauge = self.start()
        code, stderr = self.second_copy(gauge)
        self.assertEqual(code, 0, stderr)
        self.assertNotIn("single-copy", stderr + gauge.stderr())
        self.assertIsNone(gauge.proc.poll())
        folder = os.path.join(home, ".cache", "wexa")
        self.assertEqual(os.stat(folder).st_mode & 0o7777, 0o700)
        key = "%3A" + self.session.display.lstrip(":")
        self.assertIn(f"wexa-{socket.gethostname()}-{key}.socket", os.listdir(folder))

    def socket_path(self):
        names = [n for n in os.listdir(self.runtime) if n.endswith(".socket")]
        self.assertEqual(len(names), 1, names)
        return os.path.join(self.runtime, names[0])

    def test_a_process_of_another_user_is_refused(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to act as another user")
        gauge = self.start()
        other = self.other_program()
        path = self.socket_path()

        def ask_as_nobody(request):
            """What the first copy answers a process of nobody: by its
            effective id, which the peer check sees, nobody; by its file-system
            id ours, so that it reaches the private folder at all. In a forked
            child, since an exec would reset the file-system id."""
            read_end, write_end = os.pipe()
            pid = os.fork()
            if pid == 0:
                code = 1
                try:
                    os.close(read_end)
                    os.setresuid(0, NOBODY, 0)
                    ctypes.CDLL(None).setfsuid(0)
                    with socket.socket(socket.AF_UNIX) as s:
                        s.connect(path)
                        s.sendall(request)
                        try:
                            data = s.recv(4096)
                        except ConnectionResetError:
                            data = b""
                    os.write(write_end, b"answer:" + data)
                    code = 0
                finally:
                    os._exit(code)
            os.close(write_end)
            with os.fdopen(read_end, "rb") as f:
                got = f.read()
            _, status = os.waitpid(pid, 0)
            self.assertEqual(status, 0)
            return got

        # Our own user learns the main window's handle.
        with socket.socket(socket.AF_UNIX) as s:
            s.connect(path)
            s.sendall(b"wexa 1 list\n")
            listing = b""
            while not listing.endswith(b"end\n"):
                chunk = s.recv(4096)
                self.assertTrue(chunk, listing)
                listing += chunk
        hwnd = int(re.search(rb"^window (\d+) ", listing, re.M).group(1))

        self.assertEqual(ask_as_nobody(b"wexa 1 list\n"), b"answer:")
        self.assertEqual(ask_as_nobody(b"wexa 1 focus %d\n" % hwnd), b"answer:")
        time.sleep(0.5)
        self.assertEqual(self.active_window(), other)
        self.assertIsNone(gauge.proc.poll())
        # Our own user is still answered.
        code, stderr = self.second_copy(gauge)
        self.assertEqual(code, 0, stderr)
        wait_for(lambda: self.active_window() == gauge.window, "the gauge active",
                 seen=self.seen_active)

    def test_a_socket_left_by_a_copy_that_died_is_replaced(self):
        dead = self.start()
        path = self.socket_path()
        dead.proc.send_signal(signal.SIGKILL)
        dead.proc.wait()
        self.assertTrue(os.path.exists(path), "a killed copy leaves its socket")
        with socket.socket(socket.AF_UNIX) as s:
            with self.assertRaises(ConnectionRefusedError):
                s.connect(path)

        gauge = self.start()
        self.other_program()
        code, stderr = self.second_copy(gauge)
        self.assertEqual(code, 0, stderr)
        wait_for(lambda: self.active_window() == gauge.window, "the new gauge active",
                 seen=self.seen_active)

    def test_copies_started_together_leave_one_running(self):
        gauge = Gauge(self.session, env=self.env)
        self.addCleanup(gauge.stop)
        env = dict(self.session.env, **self.env)
        others = [subprocess.Popen([gauge.binary], env=env, cwd=gauge.folder,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                  for _ in range(3)]
        for p in others:
            self.addCleanup(lambda p=p: p.poll() is None and (p.kill(), p.wait()))
        procs = [gauge.proc] + others
        running = wait_for(lambda: (lambda r: r if len(r) == 1 else None)(
            [p for p in procs if p.poll() is None]), "all but one copy to end",
            seen=lambda: f"exit codes {[p.poll() for p in procs]}")
        self.assertTrue(all(p.returncode == 0 for p in procs if p not in running),
                        [p.returncode for p in procs])
        survivor = running[0]
        # The one left shows one gauge, and keeps running.
        gauges = lambda: [w for p in procs for w in self.session.search("--pid", str(p.pid))
                          if self.session.frame_extents(w) is not None]
        wait_for(lambda: len(gauges()) == 1, "one gauge window",
                 seen=lambda: f"gauge windows {gauges()}")
        time.sleep(1.0)
        self.assertIsNone(survivor.poll())
        self.assertEqual(len(gauges()), 1)


if __name__ == "__main__":
    unittest.main()
