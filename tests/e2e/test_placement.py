"""The placement round-trips under the window manager: the whole window
saved at close, frame included, is exactly where and how large the next
start puts it, in the same band; a window closed while minimised keeps the
placement saved before; -iconic starts as the live graph's icon."""

import contextlib
import re
import subprocess
import unittest

from wexa_e2e import Gauge, XSession, panel, wait_for, wait_for_geometry, watched_cpu

PLACEMENT = re.compile(r"\[Position\]\s*Horizontal=(-?\d+)\s*Vertical=(-?\d+)\s*"
                       r"Height=(\d+)\s*Width=(\d+)")
ON_TOP = re.compile(r"StayOnTop=(-?\d+)")


def settings(x, y, w, h, on_top=0):
    return (f"[Controls]\nStayOnTop={on_top}\n"
            f"[Position]\nHorizontal={x}\nVertical={y}\nHeight={h}\nWidth={w}\n")


class Placement(unittest.TestCase):
    def setUp(self):
        self.session = XSession(keep_off=watched_cpu())
        self.session.start()
        self.addCleanup(self.session.stop)

    def start(self, text=None, args=()):
        gauge = Gauge(self.session, settings=text, args=args)
        self.addCleanup(gauge.stop)
        gauge.main_window()
        return gauge

    def placed(self, gauge, geometry):
        return wait_for_geometry(self.session, gauge.window, geometry, "the whole window at")

    def close(self, gauge):
        """The window manager's close button; the saved (x, y, w, h)."""
        self.session.run(["wmctrl", "-i", "-c", hex(gauge.window)])
        self.assertEqual(gauge.wait_exit(), 0, gauge.stderr())
        text = gauge.settings()
        match = PLACEMENT.search(text)
        self.assertIsNotNone(match, text)
        x, y, h, w = (int(v) for v in match.groups())
        return (x, y, w, h), text

    def test_moved_and_sized_by_the_window_manager_then_restarted(self):
        gauge = self.start()
        self.placed(gauge, (0, 0, 150, 75))
        left, right, top, bottom = self.session.frame_extents(gauge.window)
        # xdotool places and sizes the client area; the frame goes round it.
        self.session.run(["xdotool", "windowmove", "--sync", str(gauge.window), "213", "147"])
        self.session.run(["xdotool", "windowsize", "--sync", str(gauge.window), "171", "96"])
        moved = (213 - left, 147 - top, 171 + left + right, 96 + top + bottom)
        self.placed(gauge, moved)
        saved, text = self.close(gauge)
        self.assertEqual(saved, moved)

        again = self.start(text)
        self.placed(again, moved)
        self.assertEqual(self.close(again)[0], moved)

    def test_a_move_made_while_the_gauge_is_held_up_stands(self):
        # The window manager answers late, so the gauge learns its frame only
        # after the user has moved the window, with the move still waiting
        # behind the frame in its queue.
        with contextlib.ExitStack() as held:
            with self.session.window_manager_paused():
                gauge = Gauge(self.session)
                self.addCleanup(gauge.stop)
                wait_for(lambda: [w for w in gauge.windows() if self.session.net_wm_icon(w)],
                         "the gauge's window asked for", seen=gauge.describe_windows)
                held.enter_context(gauge.paused())
            gauge.main_window()
            left, right, top, bottom = self.session.frame_extents(gauge.window)
            self.session.run(["xdotool", "windowmove", "--sync", str(gauge.window), "213", "147"])
            self.session.run(["xdotool", "windowsize", "--sync", str(gauge.window), "171", "96"])
            moved = (213 - left, 147 - top, 171 + left + right, 96 + top + bottom)
            self.placed(gauge, moved)
        # The gauge handles the close after all that came before it, so what
        # it saves is where it left the window once it had caught up.
        self.assertEqual(self.close(gauge)[0], moved)

    def test_placements_from_the_file_are_met_exactly(self):
        cases = [
            (0, 0, 150, 75),
            (300, 200, 255, 120),
            (17, 411, 60, 40),
            # Partly off the screen, its title bar on it: left as it is.
            (-20, 700, 100, 90),
        ]
        for geometry in cases:
            with self.subTest(geometry=geometry):
                gauge = self.start(settings(*geometry))
                self.placed(gauge, geometry)
                self.assertEqual(self.close(gauge)[0], geometry)

    def test_placements_no_monitor_shows_open_on_the_screen_and_save_there(self):
        # On the 1024 x 768 screen: moved onto it, the size kept.
        cases = [
            ((3000, 2000, 200, 120), (824, 648, 200, 120)),
            ((32767, 80, 200, 120), (824, 80, 200, 120)),
            ((100, 32767, 200, 120), (100, 648, 200, 120)),
            ((-500, -300, 150, 75), (0, 0, 150, 75)),
        ]
        for asked, shown in cases:
            with self.subTest(asked=asked):
                gauge = self.start(settings(*asked))
                self.placed(gauge, shown)
                self.assertEqual(self.close(gauge)[0], shown)

    def test_a_work_area_that_shrinks_under_the_gauge_brings_it_back(self):
        # A panel takes all below y = 400, where the gauge's title bar was:
        # it comes back onto what is left, as start-up would put it, and
        # saves that; one the smaller area still shows stays where it is.
        cases = [((100, 600, 200, 120), (100, 280, 200, 120)),
                 ((300, 40, 200, 120), (300, 40, 200, 120))]
        for asked, shown in cases:
            with self.subTest(asked=asked):
                gauge = self.start(settings(*asked))
                self.placed(gauge, asked)
                with panel(self.session.env, 0, 400, 1024, 368,
                           (0, 0, 0, 368, 0, 0, 0, 0, 0, 0, 0, 1023)):
                    wait_for(lambda: "0, 0, 1024, 400" in self.session.run(
                        ["xprop", "-root", "_NET_WORKAREA"]), "the smaller work area")
                    self.placed(gauge, shown)
                    self.assertEqual(self.close(gauge)[0], shown)

    def test_the_topmost_band_is_restored(self):
        for on_top in (1, 0):
            with self.subTest(on_top=on_top):
                geometry = (120, 90, 160, 80)
                gauge = self.start(settings(*geometry, on_top=on_top))
                self.placed(gauge, geometry)
                above = lambda: "_NET_WM_STATE_ABOVE" in self.session.wm_state(gauge.window)
                if on_top:
                    wait_for(above, "the gauge above the others",
                             seen=lambda: self.session.describe(gauge.window))
                else:
                    self.assertFalse(above())
                saved, text = self.close(gauge)
                self.assertEqual(saved, geometry)
                self.assertEqual(ON_TOP.search(text).group(1), str(on_top))

    def test_closed_while_minimised_keeps_the_placement_saved_before(self):
        geometry = (250, 160, 140, 70)
        gauge = self.start(settings(*geometry))
        self.placed(gauge, geometry)
        left, _, top, _ = self.session.frame_extents(gauge.window)
        self.session.run(["xdotool", "windowmove", "--sync", str(gauge.window), "400", "300"])
        wait_for_geometry(self.session, gauge.window, (400 - left, 300 - top, None, None), "moved")
        self.session.run(["xdotool", "windowminimize", "--sync", str(gauge.window)])
        wait_for(lambda: self.session.iconic(gauge.window), "the gauge iconic",
                 seen=lambda: self.session.describe(gauge.window))
        saved, text = self.close(gauge)
        self.assertEqual(saved, geometry)

        again = self.start(text)
        self.placed(again, geometry)

    def test_iconic_start_restores_to_the_saved_placement(self):
        geometry = (330, 240, 180, 90)
        gauge = self.start(settings(*geometry), args=["-iconic"])
        wait_for(lambda: self.session.iconic(gauge.window), "the gauge starting iconic",
                 seen=lambda: self.session.describe(gauge.window))
        # The icon is the live graph: the 32 x 32 painting, not the EKG picture.
        icon = wait_for(lambda: self.session.net_wm_icon(gauge.window), "an icon",
                        seen=lambda: self.session.describe(gauge.window))
        self.assertEqual(icon[:2], (32, 32))
        self.assertIn(0xFFA6CAF0, icon[2], "the graph's sky blue")
        self.session.run(["xdotool", "windowactivate", str(gauge.window)], check=False)
        self.session.run(["xdotool", "windowmap", str(gauge.window)], check=False)
        wait_for(lambda: not self.session.iconic(gauge.window), "the gauge restored",
                 seen=lambda: self.session.describe(gauge.window))
        self.placed(gauge, geometry)


if __name__ == "__main__":
    unittest.main()
