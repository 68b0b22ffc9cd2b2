"""Minimised, the window's own 32 x 32 painting becomes its icon, framed
gray and white, with the statistic as the icon's title; both the program
and the window manager can minimise and restore it."""

import contextlib
import re
import unittest

from wexa_e2e import DEFAULT_GEOMETRY, Gauge, GaugeTestCase, XSession, wait_for, watched_cpu

GRAY = 0xFF606060
WHITE = 0xFFFFFFFF
SKY_BLUE = 0xFFA6CAF0
STATISTIC = re.compile(r"^\d+KB VM Free$")


def live_icon(session, window):
    """The icon when it is the framed painting of the graph, else None."""
    icon = session.net_wm_icon(window)
    if not icon:
        return None
    w, h, px = icon
    if (w, h) != (32, 32):
        return None
    at = lambda x, y: px[y * w + x]
    frame_ok = (at(0, 0) == GRAY and at(31, 0) == GRAY and at(0, 30) == GRAY and
                at(0, 31) == WHITE and at(31, 31) == WHITE and at(31, 1) == WHITE)
    return icon if frame_ok and SKY_BLUE in px else None


class Minimising(GaugeTestCase):
    def start(self, args=()):
        self.start_gauge(args=args)

    def iconic(self, what):
        wait_for(lambda: self.session.iconic(self.window), what, seen=self.seen())

    def icon_painted(self):
        wait_for(lambda: live_icon(self.session, self.window), "the painting as the icon",
                 seen=self.seen())

    def restored_at_default(self):
        wait_for(lambda: not self.session.iconic(self.window), "the window restored",
                 seen=self.seen())
        self.wait_for_geometry(DEFAULT_GEOMETRY, "the window back at its place and size")
        wait_for(lambda: live_icon(self.session, self.window) is None,
                 "the program's own icon again", seen=self.seen())

    def test_window_manager_minimises_and_restores(self):
        self.start()
        self.wait_for_geometry(DEFAULT_GEOMETRY, "the default placement")
        self.session.run(["xdotool", "windowminimize", "--sync", str(self.window)])
        self.icon_painted()
        title = self.session.title(self.window)
        self.assertRegex(title["WM_ICON_NAME"], STATISTIC)
        self.assertRegex(title["_NET_WM_ICON_NAME"], STATISTIC)
        self.session.activate(self.window)
        self.restored_at_default()

    def test_system_menu_minimises(self):
        self.start()
        self.wait_for_geometry(DEFAULT_GEOMETRY, "the default placement")
        self.focus_on()
        x, y, w, h = self.session.client_geometry(self.window)
        self.session.click(x + w // 2, y + h // 2, button=3)
        wait_for(lambda: len(self.session.override_redirect_windows()) > 0, "the menu",
                 seen=self.popups_seen)
        self.session.key("n")   # Mi&nimize
        wait_for(lambda: self.session.iconic(self.window), "the window iconic",
                 seen=lambda: f"{self.popups_seen()}; {self.session.describe(self.window)}")
        self.icon_painted()

    def test_started_iconic_paints_its_icon(self):
        self.start(args=["-iconic"])
        self.iconic("the window starting as an icon")
        self.icon_painted()
        self.session.activate(self.window)
        self.restored_at_default()

    def test_started_iconic_under_a_late_window_manager_comes_back_in_place(self):
        # The frame is learnt only once the window is an icon.
        self.start_gauge(args=["-iconic"], late_window_manager=True)
        self.iconic("the window starting as an icon")
        self.icon_painted()
        self.session.activate(self.window)
        self.restored_at_default()

    def test_restored_before_the_gauge_saw_it_become_an_icon(self):
        # The gauge gets the processor back only once the window manager has
        # made the window an icon and restored it again, while its own wish
        # to start as an icon may still be waiting for an answer: both
        # reports then read the restored state.
        self.session = XSession(keep_off=watched_cpu())
        self.session.start()
        self.addCleanup(self.session.stop)
        with contextlib.ExitStack() as held:
            with self.session.window_manager_paused():
                self.gauge = Gauge(self.session, args=["-iconic"])
                self.addCleanup(self.gauge.stop)
                # The icon is set after the window is asked to be mapped, and
                # flushed with that request: held up sooner, the window
                # manager would never see the window.
                wait_for(lambda: [w for w in self.gauge.windows() if self.session.net_wm_icon(w)],
                         "the gauge's window asked for, with its icon",
                         seen=self.gauge.describe_windows)
                held.enter_context(self.gauge.paused())
            self.window = self.gauge.main_window()
            self.iconic("the window starting as an icon")
            self.session.activate(self.window)
            wait_for(lambda: self.session.wm_state_name(self.window) == "Normal",
                     "the window manager to restore the window", seen=self.seen())
        self.restored_at_default()


if __name__ == "__main__":
    unittest.main()
