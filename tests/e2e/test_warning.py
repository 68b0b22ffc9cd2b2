"""The low-resource warning: with the threshold at 100 % the first tick
shows the box once, owned by the gauge; ticks go on while it is open (and
show full load, since the loop does not run), and answering it ends it."""

import re
import unittest

from test_load import newest_rows
from wexa_e2e import GaugeTestCase, wait_for

SETTINGS = """[Controls]
SampleInterval=1
FSRLowWarn=100
"""


class LowResourceWarning(GaugeTestCase):
    def setUp(self):
        self.start_gauge(settings=SETTINGS)

    def boxes(self):
        return [w for w in self.gauge.windows() if self.session.title(w)["WM_NAME"] == "WEXA"]

    def newest(self, busy):
        def check():
            rows, h = newest_rows(self.session, self.window)
            if busy:
                return all(r is not None and r <= 2 for r in rows)
            return all(r is None or r >= h // 2 for r in rows)
        return check

    def test_box_once_owned_by_the_gauge_with_ticks_going_on(self):
        box = wait_for(lambda: (self.boxes() or [None])[0], "the warning box",
                       seen=self.gauge.describe_windows)
        transient = self.session.prop(box, "WM_TRANSIENT_FOR")
        match = re.search(r"window id # (0x[0-9a-f]+)", transient)
        self.assertIsNotNone(match, transient)
        self.assertEqual(int(match.group(1), 16), self.window)

        # Ticks go on inside the box's loop, where the idle loop does not
        # count: the newest columns show full load.
        wait_for(self.newest(busy=True), "full load while the box is open", seen=self.seen())

        self.session.activate(box)
        self.session.key("Return")
        wait_for(lambda: not self.boxes(), "the box answered and gone",
                 seen=self.gauge.describe_windows)
        # The resources stay at or below the threshold: once the loop runs
        # again for a few ticks, no second box has come.
        wait_for(self.newest(busy=False), "the idle loop running again", seen=self.seen())
        self.assertEqual(self.boxes(), [])


if __name__ == "__main__":
    unittest.main()
