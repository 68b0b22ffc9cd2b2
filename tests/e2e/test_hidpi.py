"""The gauge on a HiDPI screen, with Xft.dpi 192 as such a desktop sets it:
the program keeps its own pixels and the screen shows each of them as a
square of two by two. The window has the physical size and place that its
settings give at 96 dpi, the settings come back unchanged, and the dialogs
and the menu are laid out at the screen's size, where clicks find them."""

import signal
import unittest

import test_load
from test_dialogs import DialogWindows
from wexa_e2e import (BLACK, DEFAULT_GEOMETRY, SKY_BLUE, GaugeTestCase, new_popups, wait_for,
                      watched_cpu, window_picture)

SCALE = 2
HIDPI = 192

# Not the defaults, in the order the program writes them, so that a file
# that comes back byte for byte has kept every value.
SETTINGS = """[Controls]
SampleInterval=1
GraphSelect=0
CaptionSelect=0
FSRLowWarn=15
GraphType=1
StayOnTop=0
SampleSize=60

[Colors]
FrontColor=0
RearColor=9

[Position]
Horizontal=40
Vertical=30
Height=100
Width=200
"""
PLACED = (40, 30, 200, 100)   # the file's whole window: x, y, width, height


def program_picture(picture, scale):
    """A picture shown at scale, in the program's pixels. Each of them must
    be a square of scale x scale: anything else is a fault, not a moment to
    wait out, since every request the gauge sends covers whole squares."""
    h, w = len(picture), len(picture[0])
    if w % scale or h % scale:
        raise AssertionError(f"a picture of {w} x {h} is no whole number of squares of {scale}")
    rows = []
    for y in range(0, h, scale):
        row = picture[y][::scale]
        spread = [p for p in row for _ in range(scale)]
        for k in range(scale):
            if picture[y + k] != spread:
                x = next(i for i, (a, b) in enumerate(zip(picture[y + k], spread)) if a != b)
                raise AssertionError(f"screen pixel ({x}, {y + k}) breaks its square: "
                                     f"{picture[y + k][x]} beside {spread[x]}")
        rows.append(row)
    return rows


def near(got, want, slack=2):
    return got is not None and all(abs(g - w) <= slack for g, w in zip(got, want))


class LoadAtScaleTwo(test_load.LoadOnTheWatchedProcessor):
    """The tick tests of the gauge as a sensor, on the program's pixels read
    back from the screen at scale 2: each tick's puts and copies must land
    as whole squares, where a repaint from the server's copy puts them."""

    def setUp(self):
        self.cpu = watched_cpu()
        self.start_gauge(cpu=self.cpu, xft_dpi=HIDPI)
        wait_for(lambda: near(self.session.frame_geometry(self.window),
                              [SCALE * v for v in DEFAULT_GEOMETRY]),
                 "the window placed", seen=self.seen())

    def picture(self):
        return program_picture(window_picture(self.session, self.window), SCALE)


class HiDpi(DialogWindows, GaugeTestCase):
    def start(self, xft_dpi=HIDPI, env=None, settings=None, scale=SCALE,
              placement=DEFAULT_GEOMETRY):
        """A gauge on a display of its own; returns its whole window once it
        stands where placement (from its settings) puts it at scale."""
        self.start_gauge(xft_dpi=xft_dpi, env=env, settings=settings)
        self.base = self.session.override_redirect_windows()
        if scale == 1:
            return self.placed_at(placement, slack=0)
        return self.placed_at(tuple(scale * v for v in placement))

    def stop(self):
        self.gauge.stop()
        self.session.stop()

    def placed_at(self, geometry, slack=2):
        """Waits for the whole window within slack of geometry; returns it."""
        return wait_for(lambda: (lambda g: g if near(g, geometry, slack) else None)(
            self.session.frame_geometry(self.window)),
            f"the whole window within {slack} px of {geometry}", seen=self.seen())

    def controls_size(self):
        dialog = self.open("o")
        _, _, w, h = self.session.client_geometry(dialog)
        return dialog, (w, h)

    def menu_at(self, x, y):
        """Right-clicks at (x, y) of the screen; returns the geometry of the
        menu that opens, once it has closed again."""
        self.focus_on()
        self.session.click(x, y, button=3)
        menu = new_popups(self.session, self.base, 1)[0]
        geometry = self.session.client_geometry(menu)
        self.session.key("Escape")
        wait_for(lambda: not (self.session.override_redirect_windows() - self.base),
                 "the menu to close", seen=self.popups_seen)
        return geometry

    def saved_settings(self):
        self.gauge.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.gauge.wait_exit(), 0)
        return self.gauge.settings()

    # ---- Tests -----------------------------------------------------------------

    def test_the_whole_window_has_twice_the_size_and_place_its_file_gives(self):
        for how, dpi, env in (("Xft.dpi 192", HIDPI, None),
                              ("WEXA_SCALE=2 at 96 dpi", None, {"WEXA_SCALE": "2"})):
            with self.subTest(how):
                whole = self.start(xft_dpi=dpi, env=env, settings=SETTINGS, placement=PLACED)
                # The client area is the rest: the frame is the window manager's.
                left, right, top, bottom = self.session.frame_extents(self.window)
                _, _, w, h = self.session.client_geometry(self.window)
                self.assertEqual((w, h), (whole[2] - left - right, whole[3] - top - bottom))
                # The bars in the program's two colours, each pixel a square.
                def drawn():
                    picture = self.picture_in_squares()
                    colours = {p for row in picture for p in row}
                    return colours if BLACK in colours else None
                self.assertEqual(wait_for(drawn, "the graph drawn", seen=self.seen()),
                                 {BLACK, SKY_BLUE})
                self.stop()

    def test_a_wexa_scale_past_8_is_said_and_xft_dpi_holds(self):
        self.start(xft_dpi=HIDPI, env={"WEXA_SCALE": "9"}, settings=SETTINGS, placement=PLACED)
        said = self.gauge.stderr().splitlines()
        self.assertEqual(
            said.count('wexa: WEXA_SCALE="9" ignored: not a whole number from 1 to 8'), 1, said)

    def picture_in_squares(self):
        return program_picture(window_picture(self.session, self.window), SCALE)

    def test_the_settings_come_back_unchanged_at_96_and_at_192_dpi(self):
        for dpi in (None, HIDPI):
            with self.subTest(xft_dpi=dpi or 96):
                self.start(xft_dpi=dpi, settings=SETTINGS, scale=1 if dpi is None else SCALE,
                           placement=PLACED)
                self.assertEqual(self.saved_settings(), SETTINGS)
                self.stop()

    def test_the_controls_dialog_is_twice_its_size_at_96_dpi(self):
        sizes = {}
        for dpi in (None, HIDPI):
            self.start(xft_dpi=dpi, scale=1 if dpi is None else SCALE)
            _, sizes[dpi] = self.controls_size()
            self.stop()
        (w1, h1), (w2, h2) = sizes[None], sizes[HIDPI]
        self.assertGreaterEqual(w2, 1.9 * w1, sizes)
        self.assertGreaterEqual(h2, 1.9 * h1, sizes)

    def test_a_click_on_the_controls_ok_button_where_it_shows_closes_it(self):
        self.start()
        dialog, _ = self.controls_size()
        # At the gauge's client area, as at 96 dpi.
        self.assertEqual(self.session.client_geometry(dialog)[:2],
                         self.session.client_geometry(self.window)[:2])
        # "OK" at (114, 79), 44 x 14 dialog units, found from the size the
        # dialog has on the screen; near its far corner, well away from
        # where the button would lie unscaled.
        self.click_control(dialog, (114, 79, 44, 14), where=(0.9, 0.85))
        self.closed(dialog)

    def test_the_system_menu_opens_at_the_pointer(self):
        self.start()
        x, y, _, _ = self.session.client_geometry(self.window)
        # Odd offsets: the pointer lies inside one of the program's squares.
        for dx, dy in ((101, 51), (40, 30)):
            with self.subTest(at=(dx, dy)):
                mx, my, _, _ = self.menu_at(x + dx, y + dy)
                self.assertEqual((mx, my), (x + dx, y + dy))

    def test_at_wexa_scale_1_nothing_changes(self):
        seen = {}
        for how, dpi, env in (("96 dpi", None, None),
                              ("Xft.dpi 192, WEXA_SCALE=1", HIDPI, {"WEXA_SCALE": "1"})):
            geometry = self.start(xft_dpi=dpi, env=env, scale=1)
            x, y, _, _ = self.session.client_geometry(self.window)
            menu = self.menu_at(x + 21, y + 11)
            _, controls = self.controls_size()
            seen[how] = (geometry, menu, controls)
            self.stop()
        first, second = seen.values()
        self.assertEqual(first, second, seen)
        self.assertEqual(first[0], DEFAULT_GEOMETRY)


if __name__ == "__main__":
    unittest.main()
