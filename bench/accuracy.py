"""Accuracy: the gauge's load against the kernel's accounting, with our own
load generator on the watched processor at 0, 25, 50, 75 and 100 % duty.

The gauge is the real wexa on a virtual display, drawing bars; its load is
read from its own picture: each column is one sample, and a bar whose top
is at row y holds a value in [y, y + 1) / PixelsPerUnit. The reference is
the time the other tasks got on that processor: /proc/stat's busy time of
the processor less the gauge's own time.

    python3 bench/accuracy.py --wexa build-bench/wexa --loadgen build-bench/bench/loadgen
"""

import argparse
import os
import subprocess
import sys
import time

import benchlib
from benchlib import wexa_e2e

TARGET = 3.0   # points of load
SKIP = 3       # newest columns are of the level; the oldest of them may straddle its start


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
                             benchlib.process_ticks(self.gauge_pid)))

    @staticmethod
    def reference(first, last):
        d_busy = last[2] - first[2]
        d_total = last[3] - first[3]
        d_gauge = last[4] - first[4]
        return 100.0 * (d_busy - d_gauge) / max(1, d_total)


def run_level(args, session, gauge, recorder, level):
    """One level: the generator runs for args.seconds; returns the gauge's
    mean load, the reference, the generator's own share and the samples."""
    gen = subprocess.Popen(wexa_e2e.taskset([args.cpu], [args.loadgen, "duty", str(level),
                                                         str(args.seconds + 5)]))
    try:
        start = time.monotonic()
        gen_cpu0 = benchlib.process_cpu_seconds(gen.pid)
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
    finally:
        gen.kill()
        gen.wait()
    counted = values[-(args.seconds - SKIP + 1):]
    gauge_load = sum(load_of(v) for v in counted) / len(counted)
    reference = Recorder.reference(first_counted, last)
    generator = 100.0 * (gen_cpu2 - gen_cpu1) / (last[0] - first_counted[0])
    return gauge_load, reference, generator, len(counted)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wexa", required=True)
    parser.add_argument("--loadgen", required=True)
    parser.add_argument("--cpu", type=int, default=benchlib.default_cpu())
    parser.add_argument("--seconds", type=int, default=20, help="per level")
    parser.add_argument("--levels", default="0,25,50,75,100")
    parser.add_argument("--series", help="write the run's per-second figures here (for the plot)")
    parser.add_argument("--retries", type=int, default=2,
                        help="reruns of a level that others disturbed")
    args = parser.parse_args()
    levels = [int(x) for x in args.levels.split(",")]
    os.environ["WEXA_BINARY"] = os.path.abspath(args.wexa)

    before = benchlib.busy_share(args.cpu)
    print("machine     %s" % benchlib.machine())
    print("processor   %d (busy %.1f %% before the run)" % (args.cpu, before))

    rows, worst = [], 0.0
    series = []
    settings = benchlib.settings_text(width=255, height=227, graph_type=1)
    with wexa_e2e.XSession(keep_off=args.cpu) as session:
        with wexa_e2e.Gauge(session, cpu=args.cpu, settings=settings) as gauge:
            gauge.main_window()
            _, _, w, h = session.client_geometry(gauge.window)
            recorder = Recorder(args.cpu, gauge.proc.pid)
            # An idle spell first, so the peak rate stands for an idle processor.
            time.sleep(8)
            t_first = time.monotonic()
            for level in levels:
                for attempt in range(args.retries + 1):
                    mark = len(recorder.samples)
                    g, ref, gen, n = run_level(args, session, gauge, recorder, level)
                    # Others' time beyond the generator's: a disturbed level.
                    disturbed = ref - gen > 2.0
                    if not disturbed or attempt == args.retries:
                        break
                    print("level %d%%: others took %.1f points; again" % (level, ref - gen))
                    del recorder.samples[mark:]
                diff = g - ref
                worst = max(worst, abs(diff))
                rows.append(["%d %%" % level, n, "%.1f" % g, "%.1f" % ref, "%.1f" % gen,
                             "%+.1f" % diff, "yes" if disturbed else "no"])
            # The whole staircase is still in the picture: one sample a column.
            values, _ = bar_values(session, gauge.window)
            t_shot = time.monotonic()

    print("window      %d x %d client pixels, bars, interval 1 s" % (w, h))
    print()
    print(benchlib.table(["duty", "samples", "gauge load", "reference", "generator",
                          "difference", "disturbed"], rows))
    print()
    print("target: within %.0f points at every level; worst %.1f" % (TARGET, worst))
    print("meets the target" if worst <= TARGET else "misses the target")

    if args.series:
        # Column j from the right is the tick about j + 0.5 s before the shot.
        samples = recorder.samples
        lines = []
        for j in range(min(len(values), int(t_shot - t_first))):
            t = t_shot - j - 0.5
            after = [s for s in samples if s[0] >= t]
            before_ = [s for s in samples if s[0] <= t - 1.0]
            if not after or not before_:
                continue
            a, b = before_[-1], after[0]
            lines.append((t - t_first, b[1], load_of(values[-1 - j]), Recorder.reference(a, b)))
        with open(args.series, "w") as f:
            f.write("# seconds level gauge_load reference\n")
            for line in sorted(lines):
                f.write("%.1f %d %.2f %.2f\n" % line)
    return 0 if worst <= TARGET else 1


if __name__ == "__main__":
    sys.exit(main())
