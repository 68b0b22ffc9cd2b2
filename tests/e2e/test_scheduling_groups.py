"""The gauge takes only the time nothing else wants, wherever it and a busy
loop are started: one session, a session each, a cpu cgroup each (the
gauge's holding only it, as a desktop starts an app), or the gauge inside a
group that holds a load too, with a second load in a group of its own.
The kernel shares a processor between groups by weight, so each of these
is another case for the gauge. Needs the right to make cpu cgroups (root,
as CI runs) for the last two; every group the test makes is removed."""

import os
import signal
import time
import unittest
import uuid

from wexa_e2e import (BLACK, BusyLoop, GaugeTestCase, client_pixels, wait_for, watched_cpu)

# A tall window: a row of the bars is half a point of load.
SETTINGS = "[Controls]\nGraphType=1\n[Position]\nHorizontal=0\nVertical=0\nWidth=255\nHeight=240\n"
SETTLE = 3     # seconds a load runs before it is measured
MEASURE = 6    # seconds of the load's own time compared with the bars
# The gauge's own processor time, all of it while idle, by which it has
# counted two whole seconds after its start.
IDLE_COUNTED_NS = 3_500_000_000


def cpu_hierarchy():
    """The folder of the cpu controller's tree, and whether it is version 2;
    None where there is none this process may make groups in."""
    with open("/proc/self/mountinfo") as f:
        mounts = [line.split(" - ") for line in f if " - " in line]
    for left, right in mounts:
        fields, kind = left.split(), right.split()
        if kind[0] == "cgroup" and "cpu" in kind[2].split(","):
            return fields[4], False
    for left, right in mounts:
        fields, kind = left.split(), right.split()
        if kind[0] == "cgroup2":
            with open(os.path.join(fields[4], "cgroup.subtree_control")) as f:
                if "cpu" in f.read().split():
                    return fields[4], True
    return None


def run_ns(pid):
    """The time the process has run, in nanoseconds."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def share_of(loads, seconds):
    """Each load's share of the processor over the next seconds."""
    before = [run_ns(load.proc.pid) for load in loads]
    t0 = time.monotonic_ns()
    time.sleep(seconds)
    after = [run_ns(load.proc.pid) for load in loads]
    wall = time.monotonic_ns() - t0
    return [(b - a) / wall for a, b in zip(before, after)]


class GaugeInSchedulingGroups(GaugeTestCase):
    def setUp(self):
        self.cpu = watched_cpu()
        self.groups = []

    def make_group(self, name):
        """A cpu cgroup at the top of the tree, removed after the test
        whatever happens: the processes in it are ended first."""
        found = cpu_hierarchy()
        if found is None or os.geteuid() != 0:
            self.skipTest("making cpu cgroups needs root and a cpu controller")
        top, _ = found
        # Not the pid alone: a test in another pid namespace may have ours.
        folder = os.path.join(top, f"wexa-test-{uuid.uuid4().hex[:12]}-{name}")
        os.mkdir(folder)
        self.addCleanup(self.remove_group, folder)
        return folder

    def remove_group(self, folder):
        deadline = time.monotonic() + 10
        while os.path.isdir(folder):
            try:
                os.rmdir(folder)
            except OSError:   # the last process in it is still ending
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)

    def start(self, **options):
        self.start_gauge(cpu=self.cpu, settings=SETTINGS, **options)

    def load_read(self):
        """The load the newest whole samples show, in per cent. A sample's
        row is its idle share of the height, and its bar fills the rows
        below that row, so the row above the bar's top, taken at its
        middle, is the sample (a full load's bar starts at row 1)."""
        pixels, w, h = client_pixels(self.session, self.window)
        values = []
        for x in range(w - 1 - MEASURE + 1, w - 1):   # the newest may still be drawing
            top = next((y for y in range(h) if pixels[(x, y)] == BLACK), h)
            values.append(100.0 - 100.0 * (top - 0.5) / h)
        return sum(values) / len(values)

    def wait_idle_reading(self):
        """Until the gauge shows the processor idle after whole seconds of
        it, which set its peak rate. A fresh history reads idle, and the
        first second's count holds the start: a load started then is read
        against a fraction of the rate, and its idle share several times
        over."""
        def idle_seconds_counted():
            return run_ns(self.gauge.proc.pid) > IDLE_COUNTED_NS and self.load_read() < 3.0
        wait_for(idle_seconds_counted, "the gauge reading an idle processor for whole seconds",
                 seen=lambda: f"reads {self.load_read():.1f} % after "
                              f"{run_ns(self.gauge.proc.pid) / 1e9:.1f} s of processor time; "
                              f"{self.gauge.stderr()}")

    def loaded_reading(self, *loads):
        """Each load's share over the last seconds, and what the gauge read."""
        time.sleep(SETTLE)
        shares = share_of(loads, MEASURE)
        time.sleep(1.2)   # the last measured second's bar is drawn
        return shares, self.load_read()

    def keeps_to_idle_time(self, **load_options):
        self.wait_idle_reading()
        with BusyLoop(self.cpu, **load_options) as load:
            (share,), read = self.loaded_reading(load)
        seen = f"the loop had {100 * share:.1f} %, the gauge read {read:.1f} %"
        self.assertGreaterEqual(share, 0.97, seen)
        self.assertLess(abs(100 * share - read), 2.0, seen)
        self.assertNotIn("scheduling group", self.gauge.stderr())

    def test_one_session(self):
        self.start()
        self.keeps_to_idle_time(new_session=False)

    def test_a_session_each(self):
        self.start(new_session=True)
        self.keeps_to_idle_time(new_session=True)

    def test_a_cgroup_each(self):
        gauge_group, load_group = self.make_group("gauge"), self.make_group("load")
        self.start(cgroup=gauge_group)
        self.keeps_to_idle_time(cgroup=load_group)

    def test_a_group_shared_with_a_load_keeps_its_weight(self):
        shared, other = self.make_group("shared"), self.make_group("other")
        _, v2 = cpu_hierarchy()
        weight = "cpu.weight" if v2 else "cpu.shares"

        def settings():
            with open(os.path.join(shared, "cpu.idle")) as f1, \
                    open(os.path.join(shared, weight)) as f2:
                return f1.read(), f2.read()
        before = settings()
        with BusyLoop(self.cpu, cgroup=shared) as first:
            # Held while the gauge starts beside it, which it could not
            # with two busy groups on its processor.
            os.kill(first.proc.pid, signal.SIGSTOP)
            self.start(cgroup=shared)
            os.kill(first.proc.pid, signal.SIGCONT)
            with BusyLoop(self.cpu, cgroup=other) as second:
                time.sleep(SETTLE)
                shares = share_of([first, second], MEASURE)
            self.assertEqual(settings(), before, "the shared group's weight or idle setting")
            seen = f"the loads had {100 * shares[0]:.1f} % and {100 * shares[1]:.1f} %"
            for share in shares:
                self.assertGreater(share, 0.47, seen)
            with open(os.path.join(shared, "cgroup.procs")) as f:
                self.assertNotIn(str(self.gauge.proc.pid), f.read().split(),
                                 "the gauge left the shared group")
        self.gauge.stop()
        self.assertEqual(settings(), before)

    def test_a_user_who_may_make_no_group_is_told_what_it_takes(self):
        if os.geteuid() != 0:
            self.skipTest("runs the gauge as another user, from root")
        self.start(user=(65534, 65534))
        line = wait_for(lambda: next((l for l in self.gauge.stderr().splitlines()
                                      if "scheduling group" in l), None),
                        "the line on what it takes", seen=self.gauge.stderr)
        self.assertIn(f"of processor {self.cpu} ", line)
        self.assertTrue(line.startswith("wexa: "), line)
        self.assertIn('"systemd-run --user --scope -p CPUWeight=idle wexa" to take nothing', line)
        with open(f"/proc/{self.gauge.proc.pid}/autogroup") as f:
            autogroup = f.read()
        # A session of its own at nice 19 where it had no terminal to lose.
        self.assertEqual("about 1.5 %" in line, autogroup.rstrip().endswith("nice 19"),
                         f"{line}; {autogroup}")


if __name__ == "__main__":
    unittest.main()
