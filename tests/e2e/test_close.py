"""Ending the gauge: the window manager's close button, the end of the
session (a signal, or the display going away), and no display at all."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from wexa_e2e import GaugeTestCase, session_endings

PLACEMENT = re.compile(r"\[Position\]\s*Horizontal=(-?\d+)\s*Vertical=(-?\d+)\s*"
                       r"Height=(\d+)\s*Width=(\d+)")


class Closing(GaugeTestCase):
    def start(self):
        self.start_gauge(at_default=True)

    def saved_placement(self):
        match = PLACEMENT.search(self.gauge.settings())
        self.assertIsNotNone(match, "the settings file holds the placement")
        return tuple(int(v) for v in match.groups())

    def moved(self):
        """Moves the window by the window manager, so a save has something
        to show."""
        self.session.run(["xdotool", "windowmove", "--sync", str(self.window), "40", "60"])
        return self.wait_for_geometry((40 - self.left(), 60 - self.top(), None, None),
                                      "the window moved")

    def left(self):
        return self.session.frame_extents(self.window)[0]

    def top(self):
        return self.session.frame_extents(self.window)[2]

    def test_close_button_ends_with_0_and_saves_the_whole_window(self):
        self.start()
        x, y, w, h = self.moved()
        self.session.run(["wmctrl", "-i", "-c", hex(self.window)])
        self.assertEqual(self.gauge.wait_exit(), 0)
        self.assertEqual(self.saved_placement(), (x, y, h, w))

    def test_end_of_session_saves_and_ends_with_0(self):
        cases = session_endings(self)
        for name, end in cases.items():
            with self.subTest(ending=name):
                self.start()
                x, y, w, h = self.moved()
                end()
                self.assertEqual(self.gauge.wait_exit(), 0, self.gauge.stderr())
                self.assertEqual(self.saved_placement(), (x, y, h, w))

    def test_a_move_just_before_the_end_of_session_is_saved(self):
        # A busy processor holds the gauge up between the move and the
        # signal: the window manager's word of the move is still unread
        # when the signal is taken.
        for name in ("SIGTERM", "SIGHUP"):
            with self.subTest(ending=name):
                self.start()
                with self.gauge.paused():
                    x, y, w, h = self.moved()
                    self.gauge.proc.send_signal(getattr(signal, name))
                self.assertEqual(self.gauge.wait_exit(), 0, self.gauge.stderr())
                self.assertEqual(self.saved_placement(), (x, y, h, w))


class NoDisplay(unittest.TestCase):
    def test_one_clear_line_and_a_failing_exit(self):
        with tempfile.TemporaryDirectory() as folder:
            # A copy of its own, so a settings file would land in folder.
            binary = os.path.join(folder, "wexa")
            shutil.copy2(os.environ["WEXA_BINARY"], binary)
            cases = {"DISPLAY unset": None, "no server there": ":9999"}
            for name, display in cases.items():
                with self.subTest(case=name):
                    env = dict(os.environ)
                    env.pop("DISPLAY", None)
                    if display:
                        env["DISPLAY"] = display
                    result = subprocess.run([binary], env=env, cwd=folder, capture_output=True,
                                            timeout=60)
                    self.assertNotEqual(result.returncode, 0)
                    lines = result.stderr.decode().splitlines()
                    self.assertEqual(len(lines), 1, lines)
                    self.assertRegex(lines[0], r"^wexa: .*display")
            self.assertFalse(any(name.endswith(".INI") for name in os.listdir(folder)),
                             "nothing is saved without a display")


if __name__ == "__main__":
    unittest.main()
