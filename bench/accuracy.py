"""Accuracy: the gauge's load against the kernel's accounting, with our own
load generator on the watched processor at 0, 25, 50, 75 and 100 % duty.

The gauge is the real wexa on a virtual display, drawing bars; its load is
read from its own picture: each column is one sample, and a bar whose top
is at row y holds a value in [y, y + 1) / PixelsPerUnit. The reference is
the time the other tasks got on that processor: /proc/stat's busy time of
the processor less the gauge's own time.

The sensor counts what the processor gets done, the reference counts time;
on a virtual machine whose host lends the processor's speed to others, the
two part, and the guest's kernel does not see it. So the run first looks at
how steady each processor's own speed is (a bare loop, second by second),
takes the steadiest unless --cpu names one, and prints that figure. Such
spells of a slower processor come and go within minutes, so the staircase
is run three times, each with a fresh gauge, and the table gives each
level's median with every run's difference beside it.

    python3 bench/accuracy.py --wexa build-bench/wexa --loadgen build-bench/bench/loadgen \
        --bare build-bench/bench/loop_rate_bare
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

import benchlib
from benchlib import wexa_e2e

TARGET = 3.0   # points of load
SKIP = 3       # newest columns are of the level; the oldest of them may straddle its start


def steadiness(bare, cpu, seconds):
    """The idle processor's mean passes a second as a percentage of its
    best second: 100 is a processor whose speed never varies."""
    out = subprocess.run([bare, str(seconds + 0.5), str(cpu), "each"], check=True,
                         capture_output=True, text=True).stdout.split()
    counts = [int(x) for x in out[:-1]]   # the last line is the overall rate
    return 100.0 * sum(counts) / len(counts) / max(counts) if counts else 0.0


def steadiest_cpu(bare, avoid, seconds=5):
    """The allowed processor whose own speed varies least just now."""
    allowed = [c for c in sorted(os.sched_getaffinity(0)) if c not in avoid]
    looks = [(steadiness(bare, c, seconds), c) for c in allowed]
    return max(looks)[1]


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


def staircase(args, levels):
    """One fresh gauge through every level; per level its figures, and the
    run's per-second series for the plot."""
    figures = []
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
                figures.append({"samples": n, "gauge": g, "reference": ref, "generator": gen,
                                "disturbed": disturbed})
            # The whole staircase is still in the picture: one sample a column.
            values, _ = bar_values(session, gauge.window)
            t_shot = time.monotonic()

    # Column j from the right is the tick about j + 0.5 s before the shot.
    samples = recorder.samples
    series = []
    for j in range(min(len(values), int(t_shot - t_first))):
        t = t_shot - j - 0.5
        after = [s for s in samples if s[0] >= t]
        before = [s for s in samples if s[0] <= t - 1.0]
        if not after or not before:
            continue
        a, b = before[-1], after[0]
        series.append((t - t_first, b[1], load_of(values[-1 - j]), Recorder.reference(a, b)))
    return {"levels": figures, "series": sorted(series), "width": w, "height": h}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wexa")
    parser.add_argument("--loadgen")
    parser.add_argument("--cpu", type=int, default=None,
                        help="the watched processor (default: the steadiest, with --bare)")
    parser.add_argument("--bare", help="the loop_rate_bare program, to look at the processors' speed")
    parser.add_argument("--avoid", default="", help="processors not to choose, comma-separated")
    parser.add_argument("--choose-cpu", action="store_true",
                        help="only print the processor the run would watch")
    parser.add_argument("--seconds", type=int, default=20, help="per level")
    parser.add_argument("--levels", default="0,25,50,75,100")
    parser.add_argument("--series", help="write the run's per-second figures here (for the plot)")
    parser.add_argument("--retries", type=int, default=2,
                        help="reruns of a level that others disturbed")
    parser.add_argument("--runs", type=int, default=3,
                        help="whole staircases, each with a fresh gauge; the table gives medians")
    args = parser.parse_args()
    if not args.choose_cpu and not (args.wexa and args.loadgen):
        parser.error("--wexa and --loadgen are needed for the run")
    levels = [int(x) for x in args.levels.split(",")]
    if args.cpu is None:
        avoid = {int(x) for x in args.avoid.split(",") if x}
        args.cpu = steadiest_cpu(args.bare, avoid) if args.bare else benchlib.default_cpu()
    if args.choose_cpu:
        print(args.cpu)
        return 0
    os.environ["WEXA_BINARY"] = os.path.abspath(args.wexa)
    steady_before = steadiness(args.bare, args.cpu, 10) if args.bare else None

    before = benchlib.busy_share(args.cpu)
    print("machine     %s" % benchlib.machine())
    print("processor   %d (busy %.1f %% before the run)" % (args.cpu, before))

    runs = [staircase(args, levels) for _ in range(args.runs)]

    rows, worst = [], 0.0
    for i, level in enumerate(levels):
        per_run = [run["levels"][i] for run in runs]
        diffs = [r["gauge"] - r["reference"] for r in per_run]
        diff = statistics.median(diffs)
        worst = max(worst, abs(diff))
        rows.append(["%d %%" % level, sum(r["samples"] for r in per_run),
                     "%.1f" % statistics.median(r["gauge"] for r in per_run),
                     "%.1f" % statistics.median(r["reference"] for r in per_run),
                     "%.1f" % statistics.median(r["generator"] for r in per_run),
                     "%+.1f" % diff, " ".join("%+.1f" % d for d in diffs),
                     sum(r["disturbed"] for r in per_run)])

    if steady_before is not None:
        print("steadiness  %.1f %% before the runs, %.1f %% after (an idle second's passes as a "
              "share of the best second's)" % (steady_before, steadiness(args.bare, args.cpu, 10)))
    print("window      %d x %d client pixels, bars, interval 1 s; %d runs, a fresh gauge each"
          % (runs[0]["width"], runs[0]["height"], args.runs))
    print()
    print(benchlib.table(["duty", "samples", "gauge load", "reference", "generator",
                          "difference", "each run", "disturbed"], rows))
    print("(medians over the runs; disturbed: runs in which others took the processor too)")
    print()
    print("target: within %.0f points at every level; worst %.1f" % (TARGET, worst))
    print("meets the target" if worst <= TARGET else "misses the target")

    if args.series:
        with open(args.series, "w") as f:
            f.write("# seconds level gauge_load reference\n")
            for line in runs[0]["series"]:
                f.write("%.1f %d %.2f %.2f\n" % line)
    return 0 if worst <= TARGET else 1


if __name__ == "__main__":
    sys.exit(main())
