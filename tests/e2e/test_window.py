"""The gauge's window as a person first sees it: where it stands, its
title, its graph, and how far it can be sized."""

import os
import re
import signal
import unittest

from wexa_e2e import BLACK, DEFAULT_GEOMETRY, GaugeTestCase, SKY_BLUE, client_pixels, wait_for

STATISTIC = re.compile(r"^\d+KB VM Free$")


class DesktopGone(GaugeTestCase):
    """A wait for the window ends as soon as the desktop it needs has gone,
    saying so, not when its time is up: a broken desktop fails in seconds."""

    def test_a_wait_for_a_place_gives_up_when_the_desktop_ends(self):
        endings = {
            "window manager killed": lambda: os.killpg(self.session.wm.pid, signal.SIGKILL),
            "display lost": lambda: self.session.kill_display(),
        }
        for name, end in endings.items():
            with self.subTest(name):
                self.start_gauge(at_default=True)
                end()
                with self.assertRaisesRegex(AssertionError, r"^gave up waiting for .* ended"):
                    self.wait_for_geometry((500, 400, None, None), "a place never asked for")
                self.gauge.stop()
                self.session.stop()


class DefaultWindow(GaugeTestCase):
    def setUp(self):
        self.start_gauge()

    def test_whole_window_at_default_placement(self):
        self.wait_for_geometry(DEFAULT_GEOMETRY, "the framed window at the default placement")
        self.assertNotIn("_NET_WM_STATE_ABOVE", self.session.wm_state(self.window))

    def test_title_and_icon_title_show_the_statistic(self):
        names = wait_for(
            lambda: (lambda n: n if STATISTIC.match(n["WM_NAME"] or "") else None)(
                self.session.title(self.window)),
            "the caption statistic as the title", seen=self.seen())
        for name in ("_NET_WM_NAME", "WM_ICON_NAME", "_NET_WM_ICON_NAME"):
            self.assertEqual(names[name], names["WM_NAME"], name)

    def test_graph_is_a_black_trace_on_sky_blue(self):
        def drawn():
            pixels, w, h = client_pixels(self.session, self.window)
            colours = set(pixels.values())
            return (w, h, pixels) if SKY_BLUE in colours and BLACK in colours else None
        w, h, pixels = wait_for(drawn, "sky blue and black in the client area",
                                seen=self.seen())
        others = {c for c in pixels.values() if c not in (SKY_BLUE, BLACK)}
        self.assertEqual(others, set(), "only the two palette colours are drawn")
        # A line: every column that has black has it in one connected run.
        for x in range(w):
            rows = [y for y in range(h) if pixels[(x, y)] == BLACK]
            if rows:
                self.assertEqual(rows, list(range(rows[0], rows[-1] + 1)), f"column {x}")

    def test_sizing_stops_at_the_whole_window_limits(self):
        wait_for(lambda: self.session.frame_extents(self.window), "the frame extents",
                 seen=self.seen())
        left, right, _, _ = self.session.frame_extents(self.window)
        # Asked by client size, as xdotool does; the limits hold the whole window.
        cases = [(400, 255), (10, 60), (180 - left - right, 180)]
        for asked_client, whole in cases:
            with self.subTest(asked=asked_client):
                self.session.run(["xdotool", "windowsize", str(self.window), str(asked_client),
                                  "60"])
                self.wait_for_geometry((None, None, whole, None), f"a whole width of {whole}")
        # The graph follows the new width: the painted area fills the client.
        def repainted():
            pixels, w, h = client_pixels(self.session, self.window)
            return w == 180 - left - right and all(
                pixels[(x, y)] in (SKY_BLUE, BLACK) for x in range(w) for y in range(h))
        wait_for(repainted, "the graph repainted at the new width", seen=self.seen())

    def test_maximising_through_the_window_manager_is_undone_and_never_saved(self):
        self.wait_for_geometry(DEFAULT_GEOMETRY, "the default placement")
        self.session.run(["wmctrl", "-i", "-r", hex(self.window), "-b",
                          "add,maximized_vert,maximized_horz"])
        # Back where it stood, frame and all, and staying there.
        stable = []

        def back():
            stable.append(self.session.frame_geometry(self.window) == DEFAULT_GEOMETRY and
                          not {"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT"}
                          & self.session.wm_state(self.window))
            return len(stable) >= 20 and all(stable[-20:])
        wait_for(back, "the window back at its placement for 2 s", seen=self.seen())
        self.gauge.proc.terminate()
        self.assertEqual(self.gauge.wait_exit(), 0)
        self.assertIn("Horizontal=0\nVertical=0\nHeight=75\nWidth=150", self.gauge.settings())

    def test_the_window_manager_is_offered_no_maximise_button(self):
        hints = [int(v, 0) for v in re.findall(
            r"0x[0-9a-f]+|\d+", self.session.prop(self.window, "_MOTIF_WM_HINTS").split("=", 1)[1])]
        flags, functions, decorations = hints[:3]
        self.assertTrue(flags & 2, "the decorations are named")
        self.assertFalse(decorations & 64, "no maximise button")
        self.assertTrue(decorations & 32, "a minimise button")
        self.assertFalse(functions & 16, "no maximising")
        self.assertIn("_NET_WM_WINDOW_TYPE_NORMAL",
                      self.session.prop(self.window, "_NET_WM_WINDOW_TYPE"))


class LateWindowManager(GaugeTestCase):
    def test_framed_late_the_whole_window_stands_at_the_default_placement(self):
        self.start_gauge(late_window_manager=True)
        self.wait_for_geometry(DEFAULT_GEOMETRY, "the framed window at the default placement")


if __name__ == "__main__":
    unittest.main()
