"""The option dialogs on the desktop: each opens from the system menu at the
gauge's client area, and choices made in them with the mouse change the
graph: bars in place of a line, a new background colour, a new interval."""

import re
import unittest

from wexa_e2e import (BLACK, BusyLoop, GaugeTestCase, SKY_BLUE, client_pixels, column, new_popups,
                      topmost_black_row, wait_for, window_picture)

# Palette entry 10, one step down from the default background (9).
CREAM = (255, 251, 240)

# The menu letters of "C&ontrols...", "Co&lors..." and "&About...".
DIALOGS = {"o": "WEXA Controls", "l": "WEXA Color Controls", "a": "WEXA Copyright"}
# _MOTIF_WM_HINTS fields and bits.
MWM_FUNCTIONS, MWM_DECORATIONS = 1, 2
MWM_MOVE = 4
MWM_BORDER, MWM_TITLE = 2, 8
# Template sizes in dialog units, to find the dialog font's metrics.
UNITS = {"WEXA Controls": (186, 102), "WEXA Color Controls": (119, 96),
         "WEXA Copyright": (165, 226)}


class Units:
    """Dialog units to the dialog's client pixels, edge by edge, with the
    metrics the client size shows."""

    def __init__(self, size, units):
        w, h = size
        cx, cy = units
        self.aw = round(w * 4 / cx)
        self.ah = round(h * 8 / cy)

    def rect(self, x, y, cx, cy):
        return (x * self.aw // 4, y * self.ah // 8,
                (x + cx) * self.aw // 4, (y + cy) * self.ah // 8)


class DialogWindows:
    """Opening the option dialogs and clicking in them, for a test with a
    session, a gauge, its window and base (the popups shown before)."""

    def titled(self, title):
        return [w for w in self.gauge.windows()
                if self.session.frame_extents(w) is not None
                and self.session.title(w)["WM_NAME"] == title]

    def open(self, letter):
        """Opens a dialog from the system menu; returns its window, shown."""
        title = DIALOGS[letter]
        before = set(self.titled(title))
        # From the keyboard, since an open dialog may cover the gauge; the
        # keys count only once the gauge has the focus.
        def menu_opened():
            self.session.activate(self.window)
            focused = self.session.run(["xdotool", "getwindowfocus"], check=False).strip()
            if focused != str(self.window):
                return False
            self.session.key("shift+F10")
            try:
                return wait_for(lambda: self.session.override_redirect_windows() - self.base,
                                "the system menu", timeout=5, seen=self.popups_seen)
            except AssertionError:
                return False
        wait_for(menu_opened, "the system menu from the keyboard", seen=self.seen(),
                 gone=self.gone)
        self.session.key("o")
        new_popups(self.session, self.base, 2)
        self.session.key(letter)
        fresh = wait_for(lambda: set(self.titled(title)) - before, f"the dialog {title!r}",
                         seen=self.gauge.describe_windows)
        dialog = fresh.pop()
        wait_for(lambda: "IsViewable" in self.session.run(["xwininfo", "-id", str(dialog)]),
                 f"{title!r} on the screen", seen=self.seen(dialog))
        # Where the window manager has finished placing it: a click worked
        # out from a place it is about to leave lands on another control.
        last = []
        def settled():
            now = self.session.client_geometry(dialog)
            same = last == [now]
            last[:] = [now]
            return same
        wait_for(settled, f"{title!r} in its place", interval=0.3, seen=self.seen(dialog))
        self.session.activate(dialog)
        return dialog

    def units(self, dialog):
        _, _, w, h = self.session.client_geometry(dialog)
        return Units((w, h), UNITS[self.session.title(dialog)["WM_NAME"]])

    def click_in(self, dialog, x, y):
        dx, dy, _, _ = self.session.client_geometry(dialog)
        self.session.click(dx + x, dy + y)

    def click_control(self, dialog, rect, where=(0.5, 0.5)):
        left, top, right, bottom = self.units(dialog).rect(*rect)
        self.click_in(dialog, int(left + (right - left) * where[0]),
                      int(top + (bottom - top) * where[1]))

    def closed(self, dialog):
        wait_for(lambda: dialog not in self.gauge.windows(), "the dialog to close",
                 seen=self.gauge.describe_windows)


class Dialogs(DialogWindows, GaugeTestCase):
    def setUp(self):
        self.start_gauge(at_default=True)
        self.base = self.session.override_redirect_windows()

    # ---- Helpers -------------------------------------------------------------

    def background_bar(self, dialog):
        """The background scroll bar, in the dialog's client area: its centre
        column, the height that puts the thumb at an entry, and its bottom."""
        left, top, right, bottom = self.units(dialog).rect(23, 28, 12, 61)
        arrow = min(right - left, (bottom - top) // 2)
        travel = (bottom - top) - 3 * arrow

        def at(index):
            return top + arrow + index * travel // 19 + arrow // 2
        return (left + right) // 2, at, bottom

    def preview_reader(self, dialog):
        """A function reading the colour inside the preview's frame."""
        px, py, _, _ = self.units(dialog).rect(44, 36, 31, 16)
        return lambda: window_picture(self.session, dialog)[py + 2][px + 2]

    def gauge_pixels(self):
        pixels, w, h = client_pixels(self.session, self.window)
        return pixels, w, h

    def background(self):
        """The commonest colour of the gauge's client area."""
        pixels, _, _ = self.gauge_pixels()
        counts = {}
        for p in pixels.values():
            counts[p] = counts.get(p, 0) + 1
        return max(counts, key=counts.get)

    def background_seen(self):
        return f"background {self.background()}, {self.session.describe(self.window)}"

    def raised_columns(self):
        """For each column whose trace stands clear of the foot, whether
        everything below its top is foreground (a bar)."""
        pixels, w, h = self.gauge_pixels()
        found = []
        for x in range(w):
            top = topmost_black_row(pixels, x, h)
            if top is not None and top < h - 4:
                found.append(all(p == BLACK for p in column(pixels, x, h)[top:]))
        return found

    def graph_is(self, bars):
        columns = self.raised_columns()
        return len(columns) >= 5 and all(c == bars for c in columns[-5:])

    # ---- Tests -------------------------------------------------------------

    def test_each_dialog_opens_at_the_gauges_client_area(self):
        gx, gy, _, _ = self.session.client_geometry(self.window)
        widths, heights = {}, {}
        for letter, title in DIALOGS.items():
            with self.subTest(dialog=title):
                dialog = self.open(letter)
                x, y, w, h = self.session.client_geometry(dialog)
                self.assertEqual((x, y), (gx, gy))
                widths[title] = w
                heights[title] = h
        # All three widths come from one font: a quarter of its average
        # character width per unit.
        fits = [aw for aw in range(4, 13)
                if all(UNITS[t][0] * aw // 4 == w for t, w in widths.items())]
        self.assertTrue(fits, f"no one font width gives {widths}")
        # And the heights from its height, an eighth per unit: the window
        # manager's frame grows around the client, not into it.
        fits = [ah for ah in range(8, 25)
                if all(UNITS[t][1] * ah // 8 == h for t, h in heights.items())]
        self.assertTrue(fits, f"no one font height gives {heights}")

    def test_dialogs_have_a_title_bar_and_border_but_no_window_buttons(self):
        for letter, title in DIALOGS.items():
            with self.subTest(dialog=title):
                dialog = self.open(letter)
                hints = [int(v, 0) for v in
                         re.findall(r"0x[0-9a-f]+|\d+",
                                    self.session.prop(dialog, "_MOTIF_WM_HINTS").split("=", 1)[1])]
                flags, functions, decorations = hints[:3]
                self.assertTrue(flags & MWM_DECORATIONS, hints)
                self.assertEqual(decorations, MWM_BORDER | MWM_TITLE, "no buttons, no sizing")
                self.assertTrue(flags & MWM_FUNCTIONS, hints)
                self.assertEqual(functions, MWM_MOVE, "moved only: no sizing, no buttons, no close")
                # What openbox offers: no sizing and no maximising (it reads
                # the fixed size); it minimises dialogs all the same (see below).
                actions = wait_for(lambda: self.session.prop(dialog, "_NET_WM_ALLOWED_ACTIONS"),
                                   "the allowed actions", seen=self.seen(dialog))
                for action in ("MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"):
                    self.assertNotIn("_NET_WM_ACTION_" + action, actions)
                self.assertIn("_NET_WM_ACTION_MOVE", actions)
                self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG",
                              self.session.prop(dialog, "_NET_WM_WINDOW_TYPE"))

    def test_a_dialog_minimised_by_the_window_manager_comes_back(self):
        dialog = self.open("o")
        self.session.run(["xdotool", "windowminimize", str(dialog)])
        # Undone at once: back on the screen, and staying there.
        stable = []

        def back():
            viewable = "IsViewable" in self.session.run(["xwininfo", "-id", str(dialog)])
            stable.append(viewable and not self.session.iconic(dialog))
            return len(stable) >= 20 and all(stable[-20:])
        wait_for(back, "the dialog back on the screen for 2 s", seen=self.seen(dialog))
        self.assertIn(dialog, self.gauge.windows())

    def test_the_close_button_closes_each_dialog_as_its_ok_does(self):
        for letter, title in DIALOGS.items():
            with self.subTest(dialog=title):
                dialog = self.open(letter)
                self.session.run(["wmctrl", "-i", "-c", hex(dialog)])
                self.closed(dialog)
                self.assertIsNone(self.gauge.proc.poll(), "the gauge runs on")
                self.assertIn(self.window, self.gauge.windows())

    def test_bar_and_a_five_second_interval_chosen_with_the_mouse(self):
        # A loaded processor lifts the trace, so that bars show.
        load = BusyLoop(self.gauge.cpu)
        self.addCleanup(load.stop)
        wait_for(lambda: self.graph_is(bars=False), "a raised line", seen=self.seen())
        # The raised samples stay in the picture; without the load the gauge
        # (an idle task, and slow under the sanitizers) gets its processor.
        load.stop()
        dialog = self.open("o")
        # "Bar", at (13, 90); the click lands on its circle.
        self.click_control(dialog, (13, 90, 58, 8), where=(0.1, 0.5))
        # The interval box at (93, 18), then "5", the fifth of ten entries.
        self.click_control(dialog, (93, 18, 87, 12))
        menu = new_popups(self.session, self.base, 1)[-1]
        mx, my, mw, mh = self.session.client_geometry(menu)
        self.session.click(mx + mw // 2, my + int(mh * 4.5 / 10))
        wait_for(lambda: not (self.session.override_redirect_windows() - self.base),
                 "the list to close", seen=self.popups_seen)
        # "OK", at (114, 79).
        self.click_control(dialog, (114, 79, 44, 14))
        self.closed(dialog)

        wait_for(lambda: self.graph_is(bars=True), "bars in place of the line", seen=self.seen())
        self.session.run(["xdotool", "windowactivate", "--sync", str(self.window)], check=False)
        self.session.key("alt+F4")
        self.gauge.wait_exit()
        settings = self.gauge.settings()
        self.assertIn("SampleInterval=5", settings)
        self.assertIn("GraphType=1", settings)

    def test_a_new_background_colour_from_the_scroll_bar(self):
        wait_for(lambda: self.background() == SKY_BLUE, "the default background",
                 seen=self.background_seen)
        dialog = self.open("l")
        # The background bar at (23, 28), 61 units high: its down arrow.
        left, top, right, bottom = self.units(dialog).rect(23, 28, 12, 61)
        arrow = min(right - left, (bottom - top) // 2)
        self.click_in(dialog, (left + right) // 2, bottom - arrow // 2 - 1)
        # The preview, at (44, 36), shows the new colour inside its frame.
        px, py, _, _ = self.units(dialog).rect(44, 36, 31, 16)
        wait_for(lambda: window_picture(self.session, dialog)[py + 2][px + 2] == CREAM,
                 "the preview in the new colour", seen=self.seen(dialog))
        self.click_control(dialog, (41, 70, 37, 14))   # "OK"
        self.closed(dialog)
        wait_for(lambda: self.background() == CREAM, "the gauge's background in the new colour",
                 seen=self.background_seen)

    def radio_dots(self, dialog):
        """Black pixels in the circles of "Line" (13, 78) and "Bar" (13, 90):
        the circle is the square at the left of each button."""
        picture = window_picture(self.session, dialog)
        counts = []
        for rect in ((13, 78, 58, 8), (13, 90, 58, 8)):
            left, top, _, bottom = self.units(dialog).rect(*rect)
            side = bottom - top + 2
            counts.append(sum(1 for row in picture[top:bottom] for p in row[left:left + side]
                              if p == BLACK))
        return counts

    def test_the_graph_type_check_follows_each_click(self):
        dialog = self.open("o")
        wait_for(lambda: self.radio_dots(dialog)[0] > self.radio_dots(dialog)[1],
                 "Line checked at first", seen=self.seen(dialog))
        # A click on the button already checked leaves it checked: the check
        # is the platform's, not the widget's own toggle.
        for name, rect, checked in (("Bar", (13, 90, 58, 8), 1), ("Bar again", (13, 90, 58, 8), 1),
                                    ("Line", (13, 78, 58, 8), 0)):
            with self.subTest(click=name):
                self.click_control(dialog, rect, where=(0.1, 0.5))
                def shows():
                    dots = self.radio_dots(dialog)
                    return dots[checked] > dots[1 - checked]
                wait_for(shows, f"{name}: the check on the {'Bar' if checked else 'Line'} button",
                         seen=self.seen(dialog))

    def test_dragging_the_background_thumb_steps_through_colours(self):
        wait_for(lambda: self.background() == SKY_BLUE, "the default background",
                 seen=self.background_seen)
        dialog = self.open("l")
        # The default background is entry 9 of 0..19.
        bar_x, bar_at, bar_bottom = self.background_bar(dialog)
        dx, dy, _, _ = self.session.client_geometry(dialog)
        x = dx + bar_x
        preview = self.preview_reader(dialog)

        def at(index):   # the pointer's height that puts the thumb at index
            return dy + bar_at(index)

        # The dialog may be on the screen before it is painted.
        seen = [wait_for(lambda: preview() == SKY_BLUE and SKY_BLUE,
                         "the preview in the default colour", seen=self.seen(dialog))]
        self.session.run(["xdotool", "mousemove", str(x), str(at(9)), "mousedown", "1"])
        # Up to the top and down again, a few entries a step.
        for index in (6, 3, 0, 5, 10, 15, 19):
            self.session.run(["xdotool", "mousemove", str(x), str(at(index))])
            last = seen[-1]
            seen.append(wait_for(lambda: preview() if preview() != last else None,
                                 f"the preview to change at entry {index}",
                                 seen=self.seen(dialog)))
        # Past the trough's end the thumb stays at the last entry.
        self.session.run(["xdotool", "mousemove", str(x), str(dy + bar_bottom + 20)])
        self.session.run(["xdotool", "mouseup", "1"])
        self.assertEqual(len(set(seen) - {seen[0]}), len(seen) - 1, f"each step a new colour: {seen}")
        self.click_control(dialog, (41, 70, 37, 14))   # "OK"
        self.closed(dialog)
        self.assertIn("RearColor=19", self.settings_after_close(), "the thumb ended at the bottom")

    def settings_after_close(self):
        self.session.activate(self.window)
        self.session.key("alt+F4")
        self.gauge.wait_exit()
        return self.gauge.settings()

    def popups_closed(self):
        wait_for(lambda: not (self.session.override_redirect_windows() - self.base),
                 "the list to close", seen=self.popups_seen)

    def test_scroll_keys_step_the_background_bar_clicked_on_its_thumb(self):
        wait_for(lambda: self.background() == SKY_BLUE, "the default background",
                 seen=self.background_seen)
        dialog = self.open("l")
        # A click on the thumb at entry 9 moves nothing; it gives the bar
        # the keys.
        bar_x, bar_at, _ = self.background_bar(dialog)
        self.click_in(dialog, bar_x, bar_at(9))
        # Tab moves no focus away from the bar, Enter and Escape close
        # nothing: the second Up still reaches the bar.
        self.session.key("Up", "Tab", "Return", "Escape", "Up")
        preview = self.preview_reader(dialog)
        wait_for(lambda: preview() == (192, 192, 192), "the preview two entries up, in entry 7",
                 seen=self.seen(dialog))
        self.assertIn(dialog, self.gauge.windows())
        self.click_control(dialog, (41, 70, 37, 14))   # "OK"
        self.closed(dialog)
        self.assertIn("RearColor=7", self.settings_after_close())

    def test_a_clicked_list_takes_the_down_key(self):
        dialog = self.open("o")
        # Each click opens the list; Escape closes it with the focus left
        # on the box, which Down then steps on: caption, then interval.
        for rect in ((1, 46, 87, 12), (93, 18, 87, 12)):
            self.click_control(dialog, rect)
            new_popups(self.session, self.base, 1)
            self.session.key("Escape")
            self.popups_closed()
            self.session.key("Down")
        settings = self.settings_after_close()
        self.assertIn("CaptionSelect=1", settings)
        self.assertIn("SampleInterval=2", settings)

    def test_f4_opens_the_interval_list_for_a_choice_from_the_keyboard(self):
        dialog = self.open("o")
        # The interval box has the focus from the start.
        self.session.key("F4")
        new_popups(self.session, self.base, 1)
        # From "1", two down: "3".
        self.session.key("Down", "Down", "Return")
        self.popups_closed()
        self.assertIn(dialog, self.gauge.windows())
        self.assertIn("SampleInterval=3", self.settings_after_close())

    def test_arrow_and_page_keys_step_the_interval_list(self):
        dialog = self.open("o")
        # The interval box has the focus from the start; its dropped list
        # shows two entries, so a page is two. From "1": "2", "4", then "3".
        self.session.key("Right", "Next", "Left")
        self.assertIn(dialog, self.gauge.windows())
        self.assertIn("SampleInterval=3", self.settings_after_close())

    def test_two_about_boxes_show_the_picture_and_close_each_with_its_ok(self):
        first = self.open("a")
        second = self.open("a")
        self.assertNotEqual(first, second)
        # Black and white: the picture, once the box is painted.
        def colours():
            picture = window_picture(self.session, second)
            return {p for row in picture[:300] for p in row[:240]}
        wait_for(lambda: {BLACK, (255, 255, 255)} <= colours(), "the picture in the box",
                 seen=lambda: f"colours {sorted(colours())[:8]}; {self.session.describe(second)}")
        self.click_control(second, (61, 208, 50, 14))
        self.closed(second)
        self.assertIn(first, self.gauge.windows())
        self.session.activate(first)
        self.click_control(first, (61, 208, 50, 14))
        self.closed(first)


if __name__ == "__main__":
    unittest.main()
