"""A system menu or a drop-down list left open holds nothing up: ticks go
on under it (the title changes and new columns arrive), the end of the
session saves and ends with 0, and a second copy is answered and hands the
focus over. So is a second copy while the warning box waits for a tick
that is a minute away."""

import os
import re
import subprocess
import tempfile
import time
import unittest

from test_dialogs import UNITS, Units
from test_load import newest_rows
from wexa_e2e import (Gauge, GaugeTestCase, new_popups, other_program, session_endings,
                      wait_for)

# The caption counts tasks, so processes started by the test change it.
TASKS_CAPTION = """[Controls]
CaptionSelect=1
"""

PLACEMENT = re.compile(r"\[Position\]\s*Horizontal=(-?\d+)\s*Vertical=(-?\d+)\s*"
                       r"Height=(\d+)\s*Width=(\d+)")


class HeldOpen(GaugeTestCase):
    def setUp(self):
        # A private runtime folder, so a second copy meets only this gauge.
        self.runtime = tempfile.mkdtemp(prefix="wexa-run-")
        os.chmod(self.runtime, 0o700)
        self.addCleanup(subprocess.run, ["rm", "-rf", self.runtime])

    def start(self, settings=TASKS_CAPTION):
        self.start_gauge(at_default=True, settings=settings,
                         env={"XDG_RUNTIME_DIR": self.runtime})
        self.base = self.session.override_redirect_windows()

    def popups(self):
        return self.session.override_redirect_windows() - self.base

    def no_popups(self):
        wait_for(lambda: not self.popups(), "the popup to close")

    def open_menu(self):
        """The system menu, opened at the client area's lower left corner so
        that it covers little of the graph."""
        x, y, w, h = self.session.client_geometry(self.window)
        self.session.click(x + 2, y + h - 2, button=3)
        new_popups(self.session, self.base, 1)

    def more_tasks(self):
        """A few processes more for the time of the test."""
        procs = [subprocess.Popen(["sleep", "300"]) for _ in range(3)]
        for p in procs:
            self.addCleanup(lambda p=p: (p.kill(), p.wait()))

    def newest_full_load(self):
        # The popup lies below the client area's top rows, where a full-load
        # trace is drawn.
        rows, _ = newest_rows(self.session, self.window)
        return all(r is not None and r <= 2 for r in rows)

    def newest_idle(self):
        rows, h = newest_rows(self.session, self.window)
        return all(r is None or r >= h // 2 for r in rows)

    def expect_ticks_under_the_popup(self):
        title = self.session.title(self.window)["WM_NAME"]
        self.more_tasks()
        wait_for(lambda: self.session.title(self.window)["WM_NAME"] != title,
                 "the title to change under the open popup")
        # Nothing counts idle passes while the popup's loop runs.
        wait_for(self.newest_full_load, "full-load columns under the open popup")
        self.assertTrue(self.popups(), "the popup stayed open")
        self.session.key("Escape")
        self.no_popups()

    def test_the_system_menu_held_open(self):
        self.start()
        wait_for(self.newest_idle, "an idle spell before the menu opens")
        self.open_menu()
        self.expect_ticks_under_the_popup()

    def test_a_drop_down_list_held_open(self):
        self.start()
        self.session.activate(self.window)
        self.session.key("shift+F10")
        new_popups(self.session, self.base, 1)
        self.session.key("o")
        new_popups(self.session, self.base, 2)
        self.session.key("o")
        viewable = lambda w: "IsViewable" in self.session.run(["xwininfo", "-id", str(w)])
        dialog = wait_for(lambda: [w for w in self.gauge.windows()
                                   if self.session.title(w)["WM_NAME"] == "WEXA Controls"
                                   and viewable(w)], "the Controls dialog")[0]
        self.no_popups()
        # Off the gauge, so that its graph shows.
        self.session.run(["xdotool", "windowmove", "--sync", str(dialog), "300", "300"])
        wait_for(lambda: self.session.client_geometry(dialog)[:2] == (300, 300), "the dialog moved")
        # The interval's list, the first, has the focus: F4 drops it, and so
        # does a click on it (a loop of its own inside the click).
        _, _, w, h = self.session.client_geometry(dialog)
        left, top, right, bottom = Units((w, h), UNITS["WEXA Controls"]).rect(93, 18, 87, 12)
        openers = {
            "F4": lambda: self.session.key("F4"),
            "click": lambda: self.session.click(300 + (left + right) // 2, 300 + (top + bottom) // 2),
        }
        for name, drop in openers.items():
            with self.subTest(opened_by=name):
                wait_for(self.newest_idle, "an idle spell before the list opens")
                self.assertEqual(self.session.client_geometry(dialog)[:2], (300, 300),
                                 "the dialog stays where the window manager moved it")
                self.session.activate(dialog)
                drop()
                new_popups(self.session, self.base, 1)
                self.expect_ticks_under_the_popup()
                self.assertTrue(viewable(dialog), "the dialog stays")

    def saved_placement(self):
        match = PLACEMENT.search(self.gauge.settings())
        self.assertIsNotNone(match, "the settings file holds the placement")
        return tuple(int(v) for v in match.groups())

    def test_the_end_of_the_session_with_the_menu_open(self):
        cases = session_endings(self)
        for name, end in cases.items():
            with self.subTest(ending=name):
                self.start()
                self.session.run(["xdotool", "windowmove", "--sync", str(self.window), "40", "60"])
                left, _, top, _ = self.session.frame_extents(self.window)
                wait_for(lambda: self.session.frame_geometry(self.window)[:2]
                         == (40 - left, 60 - top), "the window moved")
                x, y, w, h = self.session.frame_geometry(self.window)
                self.open_menu()
                started = time.monotonic()
                end()
                self.assertEqual(self.gauge.wait_exit(), 0, self.gauge.stderr())
                print(f"{name}: ended {time.monotonic() - started:.2f} s after, menu open",
                      flush=True)
                self.assertEqual(self.saved_placement(), (x, y, h, w))

    def second_copy(self):
        env = dict(self.session.env, XDG_RUNTIME_DIR=self.runtime)
        result = subprocess.run([self.gauge.binary], env=env, cwd=self.gauge.folder,
                                capture_output=True, timeout=60)
        return result.returncode, result.stderr.decode(errors="replace")

    def active_window(self):
        out = self.session.run(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out.isdigit() else None

    def other_program(self):
        return other_program(self.session, self.addCleanup)

    def test_a_second_copy_with_the_menu_open(self):
        self.start()
        other = self.other_program()
        self.open_menu()
        self.session.activate(other)
        wait_for(lambda: self.active_window() == other, "the other program active")
        self.assertTrue(self.popups(), "the menu is still open")
        code, stderr = self.second_copy()
        self.assertEqual(code, 0, stderr)
        wait_for(lambda: self.active_window() == self.window, "the gauge active")
        self.assertIsNone(self.gauge.proc.poll())

    def test_a_second_copy_while_the_warning_box_waits_a_minute_for_a_tick(self):
        # The box opens at the first sample; the next tick is 65 s away.
        self.start(settings="[Controls]\nSampleInterval=65\nFSRLowWarn=100\n")
        box = wait_for(lambda: [w for w in self.gauge.windows()
                                if self.session.title(w)["WM_NAME"] == "WEXA"], "the warning box")
        other = self.other_program()
        self.session.activate(other)
        wait_for(lambda: self.active_window() == other, "the other program active")
        started = time.monotonic()
        code, stderr = self.second_copy()
        self.assertEqual(code, 0, stderr)
        wait_for(lambda: self.active_window() in self.gauge.windows(), "the gauge active")
        self.assertLess(time.monotonic() - started, 60, "answered before the tick")
        self.assertIn(box[0], self.gauge.windows(), "the box still waits")


if __name__ == "__main__":
    unittest.main()
