"""The gauge as a sensor: loading the watched processor lifts the trace to
the top in the newest columns, and stopping the load lets it fall back;
tick after tick the picture on the screen moves left as a whole."""

import unittest

from wexa_e2e import (BLACK, MARK, BusyLoop, GaugeTestCase, paint_over_and_expose,
                      wait_for, watched_cpu, window_picture)

NEWEST = 3   # columns at the right edge that are looked at
REPAINT_TRIES = 10   # a tick falls between two looks a fraction of a second apart


def newest_rows(session, window):
    """The highest black row in each of the newest columns (None: no black)."""
    return newest_rows_of(window_picture(session, window))


def newest_rows_of(picture):
    """The same, of a picture given row by row, with its height."""
    h, w = len(picture), len(picture[0])
    rows = []
    for x in range(w - NEWEST, w):
        black = [y for y in range(h) if picture[y][x] == BLACK]
        rows.append(min(black) if black else None)
    return rows, h


def moved_left(after, before, d):
    """Whether after is before moved d columns left (the ticks between two
    looks); column 0 and the newest columns are drawn anew, the rest only
    moved."""
    w = len(before[0])
    return all(row_a[x] == row_b[x + d]
               for row_a, row_b in zip(after, before) for x in range(1, w - d - 2))


class LoadOnTheWatchedProcessor(GaugeTestCase):
    def setUp(self):
        self.cpu = watched_cpu()
        self.start_gauge(cpu=self.cpu, at_default=True)

    def picture(self):
        """The window's picture, row by row, in the program's pixels."""
        return window_picture(self.session, self.window)

    def trace_in_newest(self, low_half):
        def check():
            rows, h = newest_rows_of(self.picture())
            if low_half:
                # Idle: the line lies low, or wholly below the picture.
                return all(r is None or r >= h // 2 for r in rows)
            return all(r is not None and r <= 2 for r in rows)
        return check

    def test_busy_loop_lifts_the_trace_and_stopping_lets_it_fall(self):
        # The start-up sample shows full load; an idle spell brings it down.
        wait_for(self.trace_in_newest(low_half=True), "an idle trace before the load",
                 seen=self.seen())
        with BusyLoop(self.cpu):
            wait_for(self.trace_in_newest(low_half=False),
                     "the trace at the top while the processor is busy", seen=self.seen())
        wait_for(self.trace_in_newest(low_half=True), "the trace falling back once idle",
                 seen=self.seen())

    def test_each_tick_moves_the_picture_left_as_a_whole(self):
        # At first only the start-up sample's stroke moves: a few small
        # changes a tick, which reach the window otherwise than large ones.
        self.next_tick_moves_the_picture()
        self.shows_what_a_repaint_draws()
        wait_for(self.trace_in_newest(low_half=True), "an idle trace before the load",
                 seen=self.seen())
        for _ in range(2):
            self.next_tick_moves_the_picture()
        self.shows_what_a_repaint_draws()
        # A busy spell gives the picture a shape that must travel intact;
        # then a load that swings between a fifth and four fifths keeps
        # the line inside the picture, rising and falling steeply.
        with BusyLoop(self.cpu):
            wait_for(self.trace_in_newest(low_half=False), "the trace at the top",
                     seen=self.seen())
        with BusyLoop(self.cpu, duties=(0.2, 0.8)):
            def inside():
                rows, h = newest_rows_of(self.picture())
                return all(r is not None and 2 < r < h - 2 for r in rows)
            wait_for(inside, "the trace inside the picture under a swinging load", seen=self.seen())
            for _ in range(4):
                self.next_tick_moves_the_picture()
            self.shows_what_a_repaint_draws()

    def shows_what_a_repaint_draws(self):
        """What a tick left on the screen is the whole picture: painting the
        window anew, after something has covered it, changes nothing. Each
        try starts just after a tick, since the repaint mends what it finds.
        A try that a tick came into (the picture moved) is made again, a
        few times: a fault that shifts what is sent looks like such a tick."""
        def repainted():
            picture = self.picture()
            return picture if not any(MARK in row for row in picture) else None

        last = self.picture()
        for _ in range(REPAINT_TRIES):
            before = self.next_picture(last)
            paint_over_and_expose(self.session, self.window)
            after = last = wait_for(repainted, "the window painted anew", seen=self.seen())
            if after == before:
                return
            self.assertTrue(moved_left(after, before, 1),
                            "a repaint changed the picture a tick had left")
        self.fail(f"a repaint moved the picture {REPAINT_TRIES} times running")

    def next_picture(self, last):
        """The window's picture once it differs from last: the next tick's."""
        return wait_for(lambda: (lambda p: p if p != last else None)(
            self.picture()), "the next tick on the screen",
            seen=self.seen())

    def next_tick_moves_the_picture(self):
        before = self.picture()
        after = self.next_picture(before)
        w = len(before[0])
        self.assertTrue(any(moved_left(after, before, d) for d in range(1, 5)),
                        "the picture did not move left as a whole")
        # Only what changed was sent, and nothing stale is left behind:
        # each column holds one unbroken run of the line, and the runs of
        # neighbouring columns meet.
        runs = []
        for x in range(w):
            rows = [y for y, row in enumerate(after) if row[x] == BLACK]
            if rows:
                self.assertEqual(rows, list(range(rows[0], rows[-1] + 1)), f"column {x}")
            runs.append((rows[0], rows[-1]) if rows else None)
        for x in range(w - 1):
            if runs[x] and runs[x + 1]:
                (a0, a1), (b0, b1) = runs[x], runs[x + 1]
                self.assertTrue(b0 <= a1 + 1 and a0 <= b1 + 1,
                                f"columns {x} and {x + 1}: {runs[x]}, {runs[x + 1]}")


if __name__ == "__main__":
    unittest.main()
