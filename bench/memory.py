"""Memory: the running gauge's resident set, split into anonymous,
file-backed and shared pages, idle after start-up, idle after a long run
(600 ticks at interval 1 by default), with the Controls dialog open and
with all three dialogs open; beside xload's in the same run. Given two
builds (a before and an after), each is measured in turn in the same run
and the table shows them side by side; per mapping (from smaps), where the
pages lie at each stage.

    python3 bench/memory.py --wexa build-bench/wexa
    python3 bench/memory.py --wexa /tmp/before/wexa --wexa build-bench/wexa --seconds 60
"""

import argparse
import os
import subprocess
import sys
import time

import benchlib
from benchlib import wexa_e2e

TARGET_KB = 8 * 1024   # resident set of the gauge, with a dialog open or not

STAGES = ("idle", "idle later", "Controls open", "all three open")


def rollup(pid):
    """The whole process's figures in KiB: rss, pss, anonymous, file-backed
    (resident, not anonymous) and shared (pages another process maps too)."""
    fields = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                fields[parts[0].rstrip(":")] = int(parts[1])
    return {"rss": fields["Rss"], "pss": fields["Pss"], "anon": fields["Anonymous"],
            "file": fields["Rss"] - fields["Anonymous"],
            "shared": fields["Shared_Clean"] + fields["Shared_Dirty"]}


def mappings(pid):
    """Resident KiB per mapping's name: a library's file name, [heap],
    [stack], or [anon] for the unnamed ones."""
    sizes = {}
    name = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            parts = line.split()
            if not parts[0].endswith(":"):
                name = os.path.basename(parts[5]) if len(parts) > 5 else "[anon]"
            elif parts[0] == "Rss:":
                sizes[name] = sizes.get(name, 0) + int(parts[1])
    return sizes


def measure(pid):
    return rollup(pid), mappings(pid)


def run_gauge(binary, cpu, seconds, keep_off):
    """The gauge's figures at every stage, {stage: (rollup, mappings)}."""
    os.environ["WEXA_BINARY"] = binary
    figures = {}
    with wexa_e2e.XSession(keep_off=[cpu] + keep_off) as session, \
            wexa_e2e.Gauge(session, cpu=cpu,
                           settings=benchlib.settings_text(width=255, height=200)) as gauge:
        gauge.main_window()
        time.sleep(5)   # start-up done: first ticks painted
        figures["idle"] = measure(gauge.proc.pid)
        time.sleep(seconds)
        figures["idle later"] = measure(gauge.proc.pid)
        benchlib.open_dialog(session, gauge, "o")
        time.sleep(2)   # its first paint done
        figures["Controls open"] = measure(gauge.proc.pid)
        benchlib.open_dialog(session, gauge, "l")
        benchlib.open_dialog(session, gauge, "a")
        time.sleep(2)
        figures["all three open"] = measure(gauge.proc.pid)
        if gauge.proc.poll() is not None:
            raise RuntimeError("the gauge ended early: " + gauge.stderr())
    return figures


def run_xload(cpu, seconds, keep_off):
    with benchlib.PlainDisplay(keep_off=[cpu] + keep_off) as display:
        xload = subprocess.Popen(
            wexa_e2e.taskset(display.cpus, ["xload", "-update", "1", "-geometry", "247x173+0+0"]),
            env=display.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(5)
            start = rollup(xload.pid)
            time.sleep(seconds)
            end = rollup(xload.pid)
        finally:
            benchlib.stop_process(xload)
    return {"idle": (start, {}), "idle later": (end, {})}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wexa", required=True, action="append",
                        help="a build to measure; give two (before, after) to compare them")
    parser.add_argument("--cpu", type=int, default=benchlib.default_cpu() - 1,
                        help="the gauge's processor (it spins there)")
    parser.add_argument("--seconds", type=float, default=600.0,
                        help="the idle run between the first two looks")
    parser.add_argument("--keep-off", type=int, action="append", default=[],
                        help="a processor that the displays and xload leave alone (the one "
                             "other benchmarks watch)")
    parser.add_argument("--no-xload", action="store_true")
    args = parser.parse_args()

    print("machine     %s" % benchlib.machine())
    print("processor   %d" % args.cpu)
    print("run         %.0f s idle after a 5 s start-up, interval 1 s, 255 x 200 window; "
          "then the dialogs, opened from the system menu under openbox" % args.seconds)
    runs = []
    for i, binary in enumerate(args.wexa):
        label = "wexa" if len(args.wexa) == 1 else "wexa %s" % "ABCDEFGH"[i]
        print("%-11s %s" % (label, binary))
        runs.append((label, run_gauge(os.path.abspath(binary), args.cpu, args.seconds, args.keep_off)))
    if not args.no_xload:
        runs.append(("xload", run_xload(args.cpu, args.seconds, args.keep_off)))
    print()

    rows = []
    for label, figures in runs:
        for stage in STAGES:
            if stage in figures:
                r = figures[stage][0]
                rows.append([label, stage, r["rss"], r["pss"], r["anon"], r["file"], r["shared"]])
    print(benchlib.table(["program", "stage", "RSS KiB", "PSS KiB", "anonymous KiB",
                          "file-backed KiB", "shared KiB"], rows))

    # Where the pages lie: every mapping of 64 KiB or more at some stage,
    # or one that grew by 32 KiB or more from idle.
    for label, figures in runs:
        if not figures["idle"][1]:
            continue
        stages = [s for s in STAGES if s in figures]
        names = set()
        for s in stages:
            names.update(figures[s][1])
        def size(s, n):
            return figures[s][1].get(n, 0)
        shown = sorted((n for n in names
                        if max(size(s, n) for s in stages) >= 64
                        or max(size(s, n) for s in stages) - size("idle", n) >= 32),
                       key=lambda n: -size(stages[-1], n))
        rows = [[n] + [size(s, n) for s in stages] for n in shown]
        rest = [sum(v for n, v in figures[s][1].items() if n not in shown) for s in stages]
        rows.append(["(the rest)"] + rest)
        print()
        print("%s, resident KiB per mapping:" % label)
        print(benchlib.table(["mapping"] + list(stages), rows))

    print()
    worst = 0
    for label, figures in runs:
        if label == "xload":
            continue
        largest = max(figures[s][0]["rss"] for s in STAGES)
        worst = largest
        print("%s: largest resident set %d KiB (%s)" % (
            label, largest, ", ".join("%s %d" % (s, figures[s][0]["rss"]) for s in STAGES)))
    print("target: resident set at most %d KiB with a dialog open or not; the last build's "
          "largest %d KiB" % (TARGET_KB, worst))
    print("meets the target" if worst <= TARGET_KB else "misses the target")
    return 0 if worst <= TARGET_KB else 1


if __name__ == "__main__":
    sys.exit(main())
