"""The main checks under each desktop in turn: openbox, xfwm4, fvwm and
icewm on Xvfb, weston's and mutter's Xwayland, headless, KDE's kwin with its
decorations and without, awesome, and the tiling i3. It prints the table of
what each desktop showed. A desktop that cannot start fails every check,
loudly; a check that asks the window manager for something it does not do
(fvwm's above state) is skipped, with the reason in the table. Under a
tiling window manager the gauge stands in its tile, and what is checked is
that the placement saved is the one it was given, never the tile."""

import os
import re
import signal
import subprocess
import sys
import unittest

from wexa_e2e import (DESKTOPS, Gauge, XSession, new_popups, wait_for, wait_for_geometry,
                      watched_cpu)

ORDER = ("openbox", "xfwm4", "fvwm", "icewm", "weston", "mutter", "kwin", "kwin bare", "awesome",
         "i3")
CHECKS = ("placement round trip", "title changes", "Stay On Top", "SIGTERM saves",
          "menu at the pointer", "no maximise left", "dialog close request", "at scale 2")

PLACEMENT = re.compile(r"\[Position\]\s*Horizontal=(-?\d+)\s*Vertical=(-?\d+)\s*"
                       r"Height=(\d+)\s*Width=(\d+)")
STATISTIC = re.compile(r"^\d+KB VM Free$")
ABOVE = "_NET_WM_STATE_ABOVE"
MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT"}
# Window managers that ignore the moves an X client asks for once its
# window is mapped (the window stays where it opened).
NO_CLIENT_MOVES = {"weston"}


class Skip(Exception):
    """The window manager does not do what the check asks of it."""


def settings(x, y, w, h):
    return f"[Position]\nHorizontal={x}\nVertical={y}\nHeight={h}\nWidth={w}\n"


def same_client(window, other):
    """Whether two window ids come from one X client: the server hands each
    client a range of ids, the bits above the low 21."""
    return window >> 21 == other >> 21


def saved_placement(gauge):
    text = gauge.settings()
    match = PLACEMENT.search(text)
    if not match:
        raise AssertionError(f"no placement saved: {text!r}")
    x, y, h, w = (int(v) for v in match.groups())
    return (x, y, w, h), text


class Checks:
    """The checks on one running desktop; each returns a note for the table
    (or "") and raises AssertionError on a fault or Skip."""

    def __init__(self, session, name, cleanups):
        self.session = session
        self.name = name
        self.cleanups = cleanups
        # A tiling window manager shows the gauge in a tile of its own
        # choosing: what is checked there is what the gauge saves.
        self.tiles = session.desktop.tiles

    def start(self, text=None, geometry=None):
        gauge = Gauge(self.session, settings=text if text is not None else
                      settings(*geometry) if geometry else None)
        self.cleanups.append(gauge.stop)
        gauge.main_window()
        if geometry and not self.tiles:
            wait_for_geometry(self.session, gauge.window, geometry, "the whole window at")
        return gauge

    def tile_note(self, gauge):
        return (f"tiled at {self.session.frame_geometry(gauge.window)}, "
                "saved where it was placed")

    def seen(self, gauge):
        return lambda: self.session.describe(gauge.window)

    def close(self, gauge):
        self.session.close_window(gauge.window)
        code = gauge.wait_exit()
        if code != 0:
            raise AssertionError(f"ended with {code}: {gauge.stderr()}")
        return saved_placement(gauge)

    def popup_menu(self, gauge):
        """Opens the system menu with the right button; the click point and
        the popup."""
        base = self.session.override_redirect_windows()
        x, y, _, _ = self.session.client_geometry(gauge.window)
        at = (x + 30, y + 20)
        self.session.click(*at, button=3)
        return at, base, new_popups(self.session, base, 1)[-1]

    def choose(self, gauge, *letters):
        """Opens the system menu, then "&Options..." and the item by its letter."""
        _, base, _ = self.popup_menu(gauge)
        self.session.key("o")
        new_popups(self.session, base, 2)
        self.session.key(*letters)
        # Only the gauge's popups: a panel's own (icewm's) come and go.
        ours = lambda: {w for w in self.session.override_redirect_windows() - base
                        if same_client(w, gauge.window)}
        wait_for(lambda: not ours(), "the menu to close", seen=lambda: f"popups {sorted(ours())}")

    # ---- The checks ----------------------------------------------------------

    def placement_round_trip(self):
        geometry = (100, 80, 200, 120)
        gauge = self.start(geometry=geometry)
        note = self.tile_note(gauge) if self.tiles else ""
        saved, text = self.close(gauge)
        if saved != geometry:
            raise AssertionError(f"saved {saved}, placed at {geometry}"
                                 + (f"; {note}" if note else ""))
        again = self.start(text=text, geometry=geometry)
        elsewhere = (400, 300, 180, 90)
        saved, _ = self.close(again)
        if saved != geometry:
            raise AssertionError(f"saved {saved} the second time, placed at {geometry}")
        moved = self.start(geometry=elsewhere)
        saved, _ = self.close(moved)
        if saved != elsewhere:
            raise AssertionError(f"saved {saved}, placed at {elsewhere}")
        return note

    def title_changes(self):
        gauge = self.start()
        titles = set()

        def next_statistic():
            names = self.session.title(gauge.window)
            title = names["WM_NAME"] or ""
            if not STATISTIC.match(title) or names["_NET_WM_NAME"] != title:
                return None
            titles.add(title)
            return len(titles) >= 2
        wait_for(next_statistic, "the statistic in the title, then another value",
                 seen=lambda: f"titles {sorted(titles)}; {self.session.describe(gauge.window)}")
        return ""

    def above_for_other_clients(self):
        """Whether the window manager sets the above state that wmctrl asks
        for on a window of another program."""
        proc = subprocess.Popen(["xmessage", "-geometry", "+600+500", "another program"],
                                env=self.session.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            window = wait_for(lambda: [w for w in self.session.search("--class", "xmessage")
                                       if self.session.frame_extents(w) is not None],
                              "another program's window")[0]
            self.session.run(["wmctrl", "-i", "-r", hex(window), "-b", "add,above"])
            try:
                wait_for(lambda: ABOVE in self.session.wm_state(window), "above on xmessage",
                         timeout=15)
                return True
            except AssertionError:
                return False
        finally:
            proc.kill()
            proc.wait()

    def stay_on_top(self):
        gauge = self.start(geometry=(100, 80, 200, 120))
        self.choose(gauge, "s")
        try:
            wait_for(lambda: ABOVE in self.session.wm_state(gauge.window), "the above state",
                     timeout=30, seen=self.seen(gauge))
        except AssertionError:
            if not self.above_for_other_clients():
                raise Skip(f"{self.name} sets no {ABOVE}, for wmctrl -b add,above either")
            raise
        self.choose(gauge, "s")
        wait_for(lambda: ABOVE not in self.session.wm_state(gauge.window), "the above state cleared",
                 seen=self.seen(gauge))
        return ""

    def sigterm_saves(self):
        start = (400, 300, 180, 90)
        gauge = self.start(geometry=start)
        note = ""
        expected = start
        if self.name in NO_CLIENT_MOVES:
            note = "where it opened: it moves no X client on request"
        elif self.tiles:
            note = "where it was placed: it moves no tiled window on request"
        else:
            left, _, top, _ = self.session.frame_extents(gauge.window)
            self.session.run(["xdotool", "windowmove", str(gauge.window), "213", "147"])
            expected = wait_for_geometry(self.session, gauge.window,
                                         (213 - left, 147 - top, None, None), "moved")
        gauge.proc.send_signal(signal.SIGTERM)
        code = gauge.wait_exit()
        if code != 0:
            raise AssertionError(f"ended with {code}: {gauge.stderr()}")
        saved, _ = saved_placement(gauge)
        if saved != expected:
            raise AssertionError(f"saved {saved}, stood at {expected}")
        return note

    def menu_at_the_pointer(self):
        gauge = self.start(geometry=(100, 80, 200, 120))
        at, base, popup = self.popup_menu(gauge)
        x, y, _, _ = self.session.client_geometry(popup)
        self.session.key("Escape")
        if (x, y) != at:
            raise AssertionError(f"clicked at {at}, the menu opened at {(x, y)}")
        return ""

    def no_maximise_left(self):
        geometry = (100, 80, 200, 120)
        gauge = self.start(geometry=geometry)
        self.session.run(["wmctrl", "-i", "-r", hex(gauge.window), "-b",
                          "add,maximized_vert,maximized_horz"])
        # Back where it was, and staying there for a while.
        stable = []

        # A tiling window manager keeps its tile (i3 calls one that fills
        # the screen maximised): there only what is saved counts.
        def back_and_staying():
            back = self.tiles or (self.session.frame_geometry(gauge.window) == geometry and
                                  not MAXIMIZED & self.session.wm_state(gauge.window))
            stable.append(back)
            return len(stable) >= 20 and all(stable[-20:])
        wait_for(back_and_staying, "the window back from the maximise, for 2 s",
                 seen=self.seen(gauge))
        note = self.tile_note(gauge) if self.tiles else ""
        gauge.proc.send_signal(signal.SIGTERM)
        gauge.wait_exit()
        saved, _ = saved_placement(gauge)
        if saved != geometry:
            raise AssertionError(f"saved {saved}: a maximised size" + (f"; {note}" if note else ""))
        return note

    def dialog_close_request(self):
        gauge = self.start(geometry=(100, 80, 200, 120))
        self.choose(gauge, "o")

        def dialog():
            for w in gauge.windows():
                if (self.session.title(w)["WM_NAME"] == "WEXA Controls" and
                        "IsViewable" in self.session.run(["xwininfo", "-id", str(w)], check=False)):
                    return w
            return None
        window = wait_for(dialog, "the Controls dialog on the screen", seen=gauge.describe_windows)
        allowed = self.session.prop(window, "_NET_WM_ALLOWED_ACTIONS")
        self.session.close_window(window)
        try:
            wait_for(lambda: window not in gauge.windows(), "the dialog closed", timeout=15,
                     seen=gauge.describe_windows)
        except AssertionError:
            # The dialog has no system menu, and so no close box: a window
            # manager that follows that to the letter does not close it.
            if "=" in allowed and "_NET_WM_ACTION_CLOSE" not in allowed:
                raise Skip(f"{self.name} offers no close for a window without a system "
                           "menu (_NET_WM_ALLOWED_ACTIONS), and does not close it")
            raise
        ended = gauge.ended()
        if ended:
            raise AssertionError(f"the gauge went with the dialog: {ended}")
        if gauge.window not in gauge.windows():
            raise AssertionError(f"the gauge's window went with the dialog: "
                                 f"{gauge.describe_windows()}")
        return ""

    def at_scale_2(self):
        """The file's placement twice as large and far on the screen, the
        menu at the pointer, and the same numbers saved: the frame, its own
        size, rounds into the program's pixels under every desktop."""
        geometry = (100, 80, 200, 120)
        gauge = Gauge(self.session, settings=settings(*geometry), env={"WEXA_SCALE": "2"})
        self.cleanups.append(gauge.stop)
        gauge.main_window()
        wanted = tuple(2 * v for v in geometry)

        def near():
            got = self.session.frame_geometry(gauge.window)
            return got if got and all(abs(g - w) <= 2 for g, w in zip(got, wanted)) else None
        if not self.tiles:
            wait_for(near, f"the whole window within 2 px of {wanted}", seen=self.seen(gauge))
        at, base, popup = self.popup_menu(gauge)
        x, y, _, _ = self.session.client_geometry(popup)
        self.session.key("Escape")
        wait_for(lambda: not {w for w in self.session.override_redirect_windows() - base
                              if same_client(w, gauge.window)}, "the menu to close",
                 seen=self.seen(gauge))
        if (x, y) != at:
            raise AssertionError(f"clicked at {at}, the menu opened at {(x, y)}")
        saved, _ = self.close(gauge)
        if saved != geometry:
            raise AssertionError(f"saved {saved}, stood at {geometry} at scale 2")
        return ""


def run_desktop(name):
    """{check: (result, note)} for one desktop."""
    results = {}
    try:
        session = XSession(keep_off=watched_cpu(), desktop=name)
        session.start()
    except Exception as error:   # said in every cell, and the test fails
        return {check: ("FAIL", f"{name} did not start: {error}") for check in CHECKS}
    try:
        for check in CHECKS:
            cleanups = []
            runner = Checks(session, name, cleanups)
            try:
                note = getattr(runner, check.lower().replace(" ", "_"))()
                results[check] = ("pass", note)
            except Skip as reason:
                results[check] = ("skip", str(reason))
            except Exception as error:
                results[check] = ("FAIL", str(error)[:600])
            finally:
                for cleanup in reversed(cleanups):
                    cleanup()
    finally:
        session.stop()
    return results


def table(all_results):
    lines = ["| check | " + " | ".join(all_results) + " |",
             "|---|" + "---|" * len(all_results)]
    for check in CHECKS:
        cells = []
        for name in all_results:
            result, note = all_results[name][check]
            cells.append(result + (f": {note}" if note else ""))
        lines.append(f"| {check} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


class Desktops(unittest.TestCase):
    def test_the_main_checks_under_each_desktop(self):
        self.assertEqual(set(ORDER), set(DESKTOPS), "every desktop the harness knows is in the table")
        # WEXA_DESKTOPS=a,b runs those alone, as when one is being looked into.
        chosen = [n for n in os.environ.get("WEXA_DESKTOPS", "").split(",") if n]
        unknown = set(chosen) - set(ORDER)
        self.assertFalse(unknown, f"WEXA_DESKTOPS names desktops the table does not have: {unknown}")
        results = {}
        for name in chosen or ORDER:
            results[name] = run_desktop(name)
            print(f"{name}: " + ", ".join(f"{c} {r[0]}" for c, r in results[name].items()),
                  file=sys.stderr, flush=True)
        print("\n" + table(results), file=sys.stderr, flush=True)
        failed = [f"{name}: {check}: {note}" for name, checks in results.items()
                  for check, (result, note) in checks.items() if result == "FAIL"]
        self.assertEqual(failed, [], "\n" + table(results))


if __name__ == "__main__":
    unittest.main()
