"""Accuracy: the gauge's load against the kernel's accounting, with our own
load generator on the watched processor at 0, 25, 50, 75 and 100 % duty,
on several processors taken as they come, and once more with the three
dialogs open; then the same processors under loads of other shapes.

The gauge is the real wexa on a virtual display, drawing bars; its load is
read from its own picture: each column is one sample, and a bar whose top
is at row y holds a value in [y, y + 1) / PixelsPerUnit. The reference is
the time the other tasks got on that processor: /proc/stat's busy time of
the processor less the gauge's own time.

Beside it, at every level and on the same processor, in turn with the gauge
(which is stopped meanwhile), the plain counter of loop_rate_bare (one
increment and one sched_yield a pass) is read the way the gauge reads its
passes: 100 - 100 x its rate / the highest rate it has shown. It counts
what the processor gets done, not time, so it shows the processor's own
swings of speed as load; so does each processor's slowest second of a
compute loop against its fastest, printed with it.

The shapes: bursts of 10 us to 10 ms at periods that make about 25, 50 and
75 %, as a server answering small requests; timers woken 1,000 to 20,000
times a second that work a few microseconds; and a UDP echo pair on
loopback, as fast as it goes and with a request every 50 us. Their reference is the load's own processor time, exact: the
scheduler's accounting of every thread of it (schedstat). Beside it,
/proc/stat's busy share of the processor while the same shape runs with
the gauge stopped: the kernel samples that at its tick, and a load in step
with the tick is missed or counted twice.

    python3 bench/accuracy.py --wexa build-bench/wexa --loadgen build-bench/bench/loadgen \
        --bare build-bench/bench/loop_rate_bare
"""

import argparse
import os
import signal
import subprocess
import sys
import time

import benchlib
from benchlib import wexa_e2e

TARGET = 1.0        # points of load, at every level
IDLE_TARGET = 0.5   # points of load at 0 % duty
SKIP = 3            # newest columns are of the level; the oldest of them may straddle its start


def micro(us):
    return "%g ms" % (us / 1000.0) if us >= 1000 else "%g us" % us


def shapes():
    """(name, the generator's arguments with {s} for its seconds, target in
    points) of every shape: the shorter the bursts, the wider the target."""
    table = []
    for busy in (10, 20, 50, 100, 250, 1000, 2500, 10000):
        target = 1.0 if busy >= 250 else 2.0 if busy >= 50 else 5.0
        for share in (25, 50, 75):
            period = busy * 100.0 / share
            table.append(("%s every %s" % (micro(busy), micro(round(period, 1))),
                          ["burst", str(busy), "%g" % period, "{s}"], target))
    for hz in (1000, 10000, 20000):
        table.append(("timer %d kHz" % (hz // 1000), ["timer", str(hz), "{s}"], 5.0))
    table.append(("UDP echo pair", ["udp", "{s}"], 5.0))
    table.append(("UDP echo every 50 us", ["udp", "{s}", "50"], 5.0))
    return table


def per_second(command):
    """The lines of a program that prints one count a second."""
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout.split()
    return [int(x) for x in out]


def compute_swing(args, cpu, seconds=5):
    """A compute loop's slowest and fastest whole second on cpu."""
    counts = per_second(wexa_e2e.taskset([cpu], [args.loadgen, "speed", str(seconds)]))
    return min(counts), max(counts)


def bare_seconds(args, cpu, seconds):
    """The bare counter's passes in each whole second it ran, and its rate
    over the whole time (the last line)."""
    lines = per_second([args.bare, str(seconds + 0.5), str(cpu), "each"])
    return lines[:-1], lines[-1]


def bar_values(session, window):
    """The sample values of every column, oldest first, from the bars."""
    pixels, w, h = wexa_e2e.client_pixels(session, window)
    scale = benchlib.float32(h * benchlib.float32(0.005))
    values = []
    for x in range(w):
        top = wexa_e2e.topmost_black_row(pixels, x, h)
        # A bar fills rows y + 1 .. h - 1; none at all is a row of h - 1 or h.
        y = (top - 1) if top is not None else h - 1
        values.append(min(200.0, (y + 0.5) / scale))
    return values, h


def load_of(value):
    return 100.0 - value / 2.0


class Recorder:
    """Once a second: the processor's and the gauge's accounting."""

    def __init__(self, cpu, gauge_pid):
        self.cpu, self.gauge_pid = cpu, gauge_pid
        self.samples = []

    def take(self, level):
        busy, total = benchlib.cpu_stat(self.cpu)
        self.samples.append((time.monotonic(), level, busy, total,
                             benchlib.process_ticks(self.gauge_pid),
                             benchlib.process_run_wait(self.gauge_pid)[1],
                             benchlib.cpu_steal(self.cpu)))

    def nearest(self, t):
        return min(self.samples, key=lambda x: abs(x[0] - t))

    @staticmethod
    def reference(first, last):
        d_busy = last[2] - first[2]
        d_total = last[3] - first[3]
        d_gauge = last[4] - first[4]
        return 100.0 * (d_busy - d_gauge) / max(1, d_total)


class BareCounter:
    """The plain counter's reading, with its highest rate so far as its
    idle rate, as the gauge keeps PeakRate."""

    def __init__(self, args, cpu):
        self.args, self.cpu = args, cpu
        self.peak = max(bare_seconds(args, cpu, args.bare_seconds)[0] + [1])   # an idle spell first
        self.spells = []   # (start, end, [load of each second])

    def read(self):
        """The mean load of the counter's seconds (of its whole time when it
        ran too little to see a second end)."""
        start = time.monotonic()
        counts, overall = bare_seconds(self.args, self.cpu, self.args.bare_seconds)
        self.peak = max([self.peak] + counts)
        loads = [100.0 - 100.0 * c / self.peak for c in (counts or [overall])]
        self.spells.append((start, time.monotonic(), loads))
        return sum(loads) / len(loads)


def run_level(args, cpu, session, gauge, recorder, bare, level, where=None):
    """One level: the generator runs while the bare counter and then the
    gauge are read; returns the gauge's mean load, the reference, the
    generator's own share, the bare counter's load and the samples."""
    gen = subprocess.Popen(wexa_e2e.taskset([cpu], [args.loadgen, "duty", str(level),
                                                    str(args.seconds + args.bare_seconds + 10)]),
                           **(where.load_options() if where else {}))
    try:
        time.sleep(0.5)
        gauge.proc.send_signal(signal.SIGSTOP)
        try:
            g0, t0 = benchlib.process_cpu_seconds(gen.pid), time.monotonic()
            bare_load = bare.read()
            bare_generator = 100.0 * (benchlib.process_cpu_seconds(gen.pid) - g0) / (time.monotonic() - t0)
        finally:
            gauge.proc.send_signal(signal.SIGCONT)
        start = time.monotonic()
        recorder.take(level)
        first_counted = None
        for second in range(1, args.seconds + 1):
            time.sleep(max(0.0, start + second - time.monotonic()))
            recorder.take(level)
            if second == SKIP - 1:
                first_counted = recorder.samples[-1]
                gen_cpu1 = benchlib.process_cpu_seconds(gen.pid)
        last = recorder.samples[-1]
        gen_cpu2 = benchlib.process_cpu_seconds(gen.pid)
        values, _ = bar_values(session, gauge.window)
        shot = time.monotonic()
        seen = unseen_time(gauge, recorder, first_counted, last)
    finally:
        gen.kill()
        gen.wait()
    counted = values[-(args.seconds - SKIP + 1):]
    # Column j from the right is the tick about j + 0.5 s before the shot;
    # its reference is the recorder's second that ends after it.
    points = []
    for j, v in enumerate(reversed(counted)):
        t = shot - j - 0.5
        after = [x for x in recorder.samples if x[0] >= t]
        before = [x for x in recorder.samples if x[0] <= t - 1.0]
        if after and before:
            points.append((t, level, "%.2f" % load_of(v),
                           "%.2f" % Recorder.reference(before[-1], after[0]), "?"))
    return {"samples": len(counted), "points": points,
            "gauge": sum(load_of(v) for v in counted) / len(counted),
            "reference": Recorder.reference(first_counted, last),
            "generator": 100.0 * (gen_cpu2 - gen_cpu1) / (last[0] - first_counted[0]),
            "bare": bare_load, "bare generator": bare_generator,
            "steal": 100.0 * (last[6] - first_counted[6]) / max(1, last[3] - first_counted[3]),
            **seen}


def unseen_time(gauge, recorder, first, last):
    """Where the quanta the gauge did not get went, between its pass
    reports in the counted seconds: its passes' load (the share of quanta
    missed), the share of the time it waited while others ran (the
    scheduler's own accounting, to the nanosecond), and what is left, the
    time the gauge was neither given nor made to wait for another task:
    interrupts, and time the host took that the guest does not see."""
    reports = [r for r in benchlib.pass_reports(gauge.stderr())
               if first[0] <= r[1] / 1000.0 <= last[0]]
    if len(reports) < 2:
        return {"passes load": float("nan"), "waited": float("nan"), "unseen": float("nan")}
    r1, r2 = reports[0], reports[-1]
    s1, s2 = recorder.nearest(r1[1] / 1000.0), recorder.nearest(r2[1] / 1000.0)
    load = 100.0 * (1.0 - benchlib.quantum_share(r1, r2))
    waited = 100.0 * (s2[5] - s1[5]) / 1e9 / max(1e-9, s2[0] - s1[0])
    return {"passes load": load, "waited": waited, "unseen": load - waited}


def run_shape(args, cpu, session, gauge, shape):
    """One shape: first with the gauge stopped, /proc/stat's busy share of
    the processor and the load's own share; then the gauge's mean load over
    its counted samples and the load's own share over the same seconds."""
    name, arguments, target = shape
    seconds = args.stat_seconds + args.seconds + 10
    gen = subprocess.Popen(wexa_e2e.taskset([cpu], [args.loadgen] + [
        a.format(s=seconds) for a in arguments]))
    try:
        time.sleep(0.5)
        gauge.proc.send_signal(signal.SIGSTOP)
        try:
            b0, t0 = benchlib.cpu_stat(cpu)
            g0, m0 = benchlib.process_cpu_seconds(gen.pid), time.monotonic()
            time.sleep(args.stat_seconds)
            b1, t1 = benchlib.cpu_stat(cpu)
            g1, m1 = benchlib.process_cpu_seconds(gen.pid), time.monotonic()
        finally:
            gauge.proc.send_signal(signal.SIGCONT)
        start = time.monotonic()
        time.sleep(SKIP - 1)
        g2, m2 = benchlib.process_cpu_seconds(gen.pid), time.monotonic()
        time.sleep(max(0.0, start + args.seconds - time.monotonic()))
        g3, m3 = benchlib.process_cpu_seconds(gen.pid), time.monotonic()
        values, _ = bar_values(session, gauge.window)
    finally:
        gen.kill()
        gen.wait()
    counted = values[-(args.seconds - SKIP + 1):]
    return {"name": name, "target": target,
            "gauge": sum(load_of(v) for v in counted) / len(counted),
            "reference": 100.0 * (g3 - g2) / (m3 - m2),
            "stat": 100.0 * (b1 - b0) / max(1, t1 - t0),
            "stat reference": 100.0 * (g1 - g0) / (m1 - m0)}


def shape_table(args, cpu):
    """Every shape on one processor, with a fresh gauge."""
    settings = benchlib.settings_text(width=255, height=227, graph_type=1)
    figures = []
    with wexa_e2e.XSession(keep_off=cpu) as session:
        with wexa_e2e.Gauge(session, cpu=cpu, settings=settings) as gauge:
            gauge.main_window()
            # An idle spell first, so the peak rate stands for an idle processor.
            time.sleep(8)
            for shape in (x for x in shapes() if args.only in x[0]):
                figures.append(run_shape(args, cpu, session, gauge, shape))
    return figures


def staircase(args, cpu, levels, dialogs=False):
    """One fresh gauge through every level; per level its figures, and the
    run's per-second series for the plot."""
    figures = []
    settings = benchlib.settings_text(width=255, height=227, graph_type=1)
    bare = BareCounter(args, cpu)
    with wexa_e2e.XSession(keep_off=cpu) as session, \
            benchlib.Arrangement(args.arrangement) as where:
        # The pass reports show where the missed quanta went; the loop is the same.
        with wexa_e2e.Gauge(session, cpu=cpu, settings=settings,
                            env={"WEXA_PASS_REPORT": "1"}, **where.gauge_options()) as gauge:
            gauge.main_window()
            if dialogs:
                # Off the gauge, which is read from the screen.
                for i, d in enumerate(benchlib.open_dialogs(session, gauge)):
                    session.run(["xdotool", "windowmove", str(d), str(320 + 60 * i),
                                 str(20 + 200 * i)], check=False)
            _, _, w, h = session.client_geometry(gauge.window)
            recorder = Recorder(cpu, gauge.proc.pid)
            # An idle spell first, so the peak rate stands for an idle processor.
            time.sleep(8)
            t_first = time.monotonic()
            for level in levels:
                for attempt in range(args.retries + 1):
                    mark = len(recorder.samples)
                    f = run_level(args, cpu, session, gauge, recorder, bare, level, where)
                    # Others' time beyond the generator's: a disturbed level.
                    f["disturbed"] = f["reference"] - f["generator"] > 2.0
                    if not f["disturbed"] or attempt == args.retries:
                        break
                    print("processor %d, level %d%%: others took %.1f points; again"
                          % (cpu, level, f["reference"] - f["generator"]))
                    del recorder.samples[mark:]
                    del bare.spells[-1]
                figures.append(f)

    # The counted columns of every level, and the plain counter's seconds.
    series = [p for f in figures for p in f["points"]]
    for s0, _, loads in bare.spells:
        level = next((x[1] for x in recorder.samples if x[0] >= s0), levels[-1])
        for i, load in enumerate(loads):
            series.append((s0 + i + 0.5, level, "?", "?", "%.2f" % load))
    series = [(x[0] - t_first,) + tuple(x[1:]) for x in series]
    return {"levels": figures, "series": sorted(series), "width": w, "height": h}


def cpu_list(text):
    """The processors of a list as taskset writes it: 0-3,8."""
    cpus = []
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus += range(int(first), int(last or first) + 1)
    return cpus


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wexa", required=True)
    parser.add_argument("--loadgen", required=True)
    parser.add_argument("--bare", required=True, help="the loop_rate_bare program")
    parser.add_argument("--cpus", default=None,
                        help="the watched processors, comma-separated (default: the first "
                             "--count allowed ones not in --avoid, as they come)")
    parser.add_argument("--count", type=int, default=3)
    parser.add_argument("--among", default=None,
                        help="take them only from these, as taskset writes a list (0-9,12); "
                             "the X server, the window manager and the bare counter's other "
                             "tools keep to them too")
    parser.add_argument("--avoid", default="", help="processors not to take, comma-separated")
    parser.add_argument("--seconds", type=int, default=SKIP - 1 + 10,
                        help="the gauge's seconds per level (the first %d not counted)" % (SKIP - 1))
    parser.add_argument("--bare-seconds", type=int, default=5,
                        help="the bare counter's seconds per level")
    parser.add_argument("--levels", default="0,25,50,75,100")
    parser.add_argument("--arrangement", default="one-session", choices=benchlib.ARRANGEMENTS,
                        help="where the gauge and the staircase's load are started")
    parser.add_argument("--no-dialogs", dest="dialogs", action="store_false",
                        help="leave out the staircase with the three dialogs open")
    parser.add_argument("--series", help="write the first processor's per-second figures here "
                                         "(for tools/plot-accuracy)")
    parser.add_argument("--retries", type=int, default=1,
                        help="reruns of a level that others disturbed")
    parser.add_argument("--stat-seconds", type=int, default=6,
                        help="seconds of each shape with the gauge stopped, for /proc/stat")
    parser.add_argument("--no-staircase", dest="staircase", action="store_false",
                        help="only the shapes")
    parser.add_argument("--no-shapes", dest="shapes", action="store_false",
                        help="only the staircases")
    parser.add_argument("--only", default="", help="only the shapes whose names contain this")
    parser.add_argument("--shapes-out", help="write every shape's figures here "
                                             "(for tools/plot-shapes)")
    args = parser.parse_args()
    levels = [int(x) for x in args.levels.split(",")]
    if args.among and not set(os.sched_getaffinity(0)) <= set(cpu_list(args.among)):
        # Again under taskset, so that the harness, which reads the allowed
        # processors when it is loaded, sees only these.
        os.execvp("taskset", ["taskset", "-c", args.among, sys.executable] + sys.argv)
    if args.cpus:
        cpus = [int(x) for x in args.cpus.split(",")]
    else:
        avoid = {int(x) for x in args.avoid.split(",") if x}
        cpus = [c for c in sorted(os.sched_getaffinity(0)) if c not in avoid][:args.count]
    os.environ["WEXA_BINARY"] = os.path.abspath(args.wexa)

    print("machine     %s" % benchlib.machine())
    met = True
    if args.staircase:
        met = staircases(args, cpus, levels)
    if args.shapes:
        met = shape_tables(args, cpus) and met
    return 0 if met else 1


def shape_tables(args, cpus):
    """The shapes on every processor: the table, its verdict, and the file
    for the plot."""
    runs = [(cpu, shape_table(args, cpu)) for cpu in cpus]
    print()
    print("shapes      %d counted samples each, bars at 255 x 227, a fresh gauge a processor; "
          "/proc/stat with the gauge stopped, %d s" % (args.seconds - SKIP + 1, args.stat_seconds))
    print()
    rows, missed = [], 0
    for cpu, figures in runs:
        for f in figures:
            diff = f["gauge"] - f["reference"]
            ok = abs(diff) <= f["target"]
            missed += not ok
            rows.append([str(cpu), f["name"], "%.1f" % f["reference"], "%.1f" % f["gauge"],
                         "%+.1f" % diff, "%.0f" % f["target"], "" if ok else "missed",
                         "%.1f" % f["stat"], "%.1f" % f["stat reference"],
                         "%+.1f" % (f["stat"] - f["stat reference"])])
    print(benchlib.table(["cpu", "load", "its own time", "gauge load", "difference", "target",
                          "", "/proc/stat", "its own time", "/proc/stat difference"], rows))
    print("(its own time: the load's processor time, every thread, from the scheduler's")
    print(" accounting, over the gauge's counted seconds; /proc/stat: the processor's busy")
    print(" share in the kernel's tick accounting while the same load ran with the gauge")
    print(" stopped, beside the load's own time then)")
    print()
    print("target: within the row's target at every shape; %d of %d missed" % (missed, len(rows)))
    print("meets the target" if not missed else "misses the target")
    if args.shapes_out:
        with open(args.shapes_out, "w") as out:
            out.write("# processor shape own_time gauge_load proc_stat proc_stat_own_time\n")
            for cpu, figures in runs:
                for f in figures:
                    out.write('%d "%s" %.2f %.2f %.2f %.2f\n' % (cpu, f["name"], f["reference"], f["gauge"],
                                                               f["stat"], f["stat reference"]))
    return not missed


def staircases(args, cpus, levels):
    """The staircases on every processor, and once with the dialogs open:
    the table and its verdict, and the series for the plot."""
    runs = []

    for cpu in cpus:
        swing = compute_swing(args, cpu)
        runs.append((cpu, "none", swing, staircase(args, cpu, levels)))
    if args.dialogs:
        cpu = cpus[0]
        runs.append((cpu, "three", compute_swing(args, cpu),
                     staircase(args, cpu, levels, dialogs=True)))

    print("window      %d x %d client pixels, bars, interval 1 s; %d counted samples a level, "
          "a fresh gauge each staircase" % (runs[0][3]["width"], runs[0][3]["height"],
                                            args.seconds - SKIP + 1))
    print()
    rows, worst, worst_idle = [], 0.0, 0.0
    for cpu, dialogs, swing, run in runs:
        for level, f in zip(levels, run["levels"]):
            diff = f["gauge"] - f["reference"]
            worst = max(worst, abs(diff))
            if level == 0:
                worst_idle = max(worst_idle, abs(diff))
            rows.append([str(cpu), dialogs, "%.2f" % (swing[0] / swing[1]), "%d %%" % level,
                         f["samples"], "%.1f" % f["gauge"], "%.1f" % f["reference"],
                         "%.1f" % f["generator"], "%+.1f" % diff,
                         "%.1f" % f["bare"], "%.1f" % f["bare generator"],
                         "%+.1f" % (f["bare"] - f["bare generator"]),
                         "%.1f" % f["steal"], "%.1f" % f["waited"], "%+.1f" % f["unseen"],
                         "yes" if f["disturbed"] else ""])
    print(benchlib.table(["cpu", "dialogs", "swing", "duty", "samples", "gauge load", "reference",
                          "generator", "difference", "bare load", "its generator",
                          "bare difference", "steal", "waited", "unseen", "disturbed"], rows))
    print("(swing: the compute loop's slowest second as a share of its fastest, on that processor;")
    print(" bare: the plain counter, read in turn with the gauge at the same level, against the")
    print(" generator's share meanwhile; steal: /proc/stat's steal column; waited: the share of")
    print(" the time the gauge waited while another task ran, from its schedstat; unseen: the")
    print(" gauge's passes' load less that, time taken from it that no task was given;")
    print(" disturbed: others took the processor too)")
    print()
    print("target: within %.1f point at every level (worst %.2f) and %.1f at 0 %% (worst %.2f)"
          % (TARGET, worst, IDLE_TARGET, worst_idle))
    met = worst <= TARGET and worst_idle <= IDLE_TARGET
    print("meets the target" if met else "misses the target")

    if args.series:
        with open(args.series, "w") as f:
            f.write("# processor %d: seconds level gauge_load reference bare_load\n" % cpus[0])
            for line in runs[0][3]["series"]:
                f.write("%.1f %d %s %s %s\n" % line)
    return met


if __name__ == "__main__":
    sys.exit(main())
