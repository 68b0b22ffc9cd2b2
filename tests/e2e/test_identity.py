"""The gauge's window says who it is: its class, its process and, while not
minimised, the EKG picture as its icon."""

import os
import re
import subprocess
import unittest

from wexa_e2e import GaugeTestCase, property_writes, wait_for

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def ekg_pixels():
    """The EKG icon as 0xAARRGGBB values, from resources/ekg.xpm."""
    with open(os.path.join(SOURCE, "resources", "ekg.xpm")) as f:
        strings = re.findall(r'"([^"]*)"', re.sub(r"/\*.*?\*/", "", f.read(), flags=re.S))
    width, height, colours, cpp = (int(v) for v in strings[0].split())
    palette = {}
    for line in strings[1:1 + colours]:
        code, value = line[:cpp], line[cpp:].split()[-1]
        palette[code] = 0xFF000000 | int(value[1:], 16)
    rows = strings[1 + colours:1 + colours + height]
    return width, height, [palette[row[x * cpp:(x + 1) * cpp]] for row in rows
                           for x in range(width)]


class Identity(GaugeTestCase):
    def setUp(self):
        self.start_gauge()

    def test_class_and_process(self):
        self.assertEqual(self.session.prop(self.window, "WM_CLASS").split("=", 1)[1].strip(),
                         '"wexa", "Wexa"')
        pid = re.search(r"= (\d+)", self.session.prop(self.window, "_NET_WM_PID"))
        self.assertIsNotNone(pid, "the window names its process")
        # The pid of wexa itself (taskset execs it).
        self.assertEqual(int(pid.group(1)), self.gauge.proc.pid)

    def test_the_ekg_icon_while_not_minimised(self):
        expected = ekg_pixels()
        icon = wait_for(lambda: self.session.net_wm_icon(self.window), "an icon", seen=self.seen())
        self.assertEqual(icon, expected)
        # Minimised the live graph takes its place, and restored it comes back.
        self.minimised_with_the_live_icon()
        self.restore()
        wait_for(lambda: self.session.net_wm_icon(self.window) == expected, "the EKG icon again",
                 seen=self.seen())

    def test_a_restore_just_after_a_live_icon_is_heard(self):
        # A live icon is set on every tick while minimised, and goes out on
        # its own, ahead of what else the gauge sends then: a restore while
        # the gauge is held up just after one is heard all the same.
        expected = self.minimised_with_the_live_icon()
        with property_writes(self.session.env, self.window, "_NET_WM_ICON") as next_write:
            next_write()
            with self.gauge.paused():
                self.restore()
        wait_for(lambda: self.session.net_wm_icon(self.window) == expected, "the EKG icon again",
                 seen=self.seen())

    def minimised_with_the_live_icon(self):
        """Minimises the gauge once its icon is the EKG picture and waits for
        the live one; returns the EKG picture."""
        expected = ekg_pixels()
        wait_for(lambda: self.session.net_wm_icon(self.window) == expected, "the EKG icon",
                 seen=self.seen())
        self.session.run(["xdotool", "windowminimize", "--sync", str(self.window)])
        wait_for(lambda: self.session.net_wm_icon(self.window) != expected, "the live icon",
                 seen=self.seen())
        return expected

    def restore(self):
        self.session.run(["xdotool", "windowactivate", str(self.window)], check=False)
        self.session.run(["xdotool", "windowmap", str(self.window)], check=False)
        wait_for(lambda: not self.session.iconic(self.window), "restored", seen=self.seen())


if __name__ == "__main__":
    unittest.main()
