"""The system menu: it opens from the mouse and the keyboard, and its
"&Stay On Top" item toggles the window manager's above state and its own
check mark."""

import unittest

from wexa_e2e import GaugeTestCase, new_popups, wait_for, window_picture

ABOVE = "_NET_WM_STATE_ABOVE"


class SystemMenu(GaugeTestCase):
    def setUp(self):
        self.start_gauge(at_default=True)
        self.base = self.session.override_redirect_windows()

    def no_popups(self):
        wait_for(lambda: not (self.session.override_redirect_windows() - self.base),
                 "the menu to close", seen=self.popups_seen)

    def open_by_click(self):
        self.focus_on()
        x, y, w, h = self.session.client_geometry(self.window)
        self.session.click(x + w // 2, y + h // 2, button=3)
        return new_popups(self.session, self.base, 1)

    def options_popup(self):
        """Opens the system menu, then "&Options..." by its mnemonic; returns
        the picture of the options popup."""
        self.open_by_click()
        self.session.key("o")
        popups = new_popups(self.session, self.base, 2)
        # The newest window is the nested popup.
        return window_picture(self.session, popups[-1])

    def choose_stay_on_top(self):
        self.open_by_click()
        self.session.key("o")
        new_popups(self.session, self.base, 2)
        self.session.key("s")
        self.no_popups()

    def test_opens_from_the_mouse_and_the_keyboard(self):
        openers = {
            "right button": None,
            "Shift+F10": "shift+F10",
            "Menu key": "Menu",
        }
        # Each a few times: a modifier released before the key is handled
        # must not lose it.
        for name, keys in openers.items():
            for attempt in range(4):
                with self.subTest(opener=name, attempt=attempt):
                    if keys is None:
                        self.open_by_click()
                    else:
                        self.session.activate(self.window)
                        self.session.key(keys)
                        new_popups(self.session, self.base, 1)
                    self.session.key("Escape")
                    self.no_popups()

    def test_stay_on_top_toggles_the_above_state_and_the_check(self):
        unchecked = self.options_popup()
        self.session.key("Escape", "Escape")
        self.no_popups()

        self.choose_stay_on_top()
        wait_for(lambda: ABOVE in self.session.wm_state(self.window), "the above state",
                 seen=self.seen())
        self.assertEqual(self.session.frame_geometry(self.window), (0, 0, 150, 75),
                         "the band changes without moving the window")
        checked = self.options_popup()
        self.session.key("Escape", "Escape")
        self.no_popups()
        self.assertNotEqual(checked, unchecked, "the check mark shows")

        self.choose_stay_on_top()
        wait_for(lambda: ABOVE not in self.session.wm_state(self.window),
                 "the above state cleared", seen=self.seen())
        again = self.options_popup()
        self.session.key("Escape", "Escape")
        self.no_popups()
        self.assertEqual(again, unchecked, "the check mark is gone")
        self.assertEqual(self.session.frame_geometry(self.window), (0, 0, 150, 75))


if __name__ == "__main__":
    unittest.main()
