"""The whole machine loaded: a busy loop on every processor, started from
another session (a build in a terminal) and, beside it, from the gauge's
own session. A fully loaded machine must read full load, and the gauge must
take nothing from the loops. Between sessions the kernel weighs groups, not
tasks: a group that fills every processor weighs only its share on each.

    python3 bench/whole_machine.py --wexa build-bench/wexa --cpu 13
"""

import argparse
import os
import signal
import subprocess
import sys
import time

import benchlib
from accuracy import bar_values, load_of
from benchlib import wexa_e2e

TARGET = 99.0   # per cent read with every processor busy
SKIP = 3        # seconds the loops run before they are counted


def run_ns(pid):
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


def loops(count, other_session):
    """A shell starting count busy loops, free to run on any processor this
    run may use (the harness keeps itself off the watched one); their pids."""
    script = "for i in $(seq %d); do sh -c 'while :; do :; done' & done; wait" % count
    parent = subprocess.Popen(wexa_e2e.taskset(wexa_e2e.allowed_cpus(), ["sh", "-c", script]),
                              start_new_session=other_session)
    deadline = time.monotonic() + 10
    while True:
        with open("/proc/%d/task/%d/children" % (parent.pid, parent.pid)) as f:
            kids = [int(x) for x in f.read().split()]
        if len(kids) == count or time.monotonic() > deadline:
            return parent, kids
        time.sleep(0.05)


def measure(args, session, gauge, other_session):
    count = len(wexa_e2e.allowed_cpus())
    parent, kids = loops(count, other_session)
    try:
        time.sleep(SKIP)
        before = [run_ns(k) for k in kids] + [run_ns(gauge.proc.pid)]
        t0 = time.monotonic_ns()
        time.sleep(args.seconds)
        after = [run_ns(k) for k in kids] + [run_ns(gauge.proc.pid)]
        wall = time.monotonic_ns() - t0
        time.sleep(1.2)   # the last counted second's bar is drawn
        values, _ = bar_values(session, gauge.window)
    finally:
        for k in kids:
            try:
                os.kill(k, signal.SIGKILL)
            except ProcessLookupError:
                pass
        parent.wait()
    counted = values[-(args.seconds + 1):-1]
    read = sum(load_of(v) for v in counted) / len(counted)
    shares = [(b - a) / wall for a, b in zip(before, after)]
    return read, 100.0 * shares[-1], sum(shares[:-1]), count


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wexa", required=True)
    parser.add_argument("--cpu", type=int, default=benchlib.default_cpu())
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=2)
    args = parser.parse_args()
    os.environ["WEXA_BINARY"] = os.path.abspath(args.wexa)

    print("machine     %s" % benchlib.machine())
    settings = benchlib.settings_text(width=255, height=227, graph_type=1)
    rows, worst = [], 100.0
    with wexa_e2e.XSession(keep_off=args.cpu) as session:
        with wexa_e2e.Gauge(session, cpu=args.cpu, settings=settings) as gauge:
            gauge.main_window()
            time.sleep(8)   # an idle spell: the peak rate stands for an idle processor
            for r in range(1, args.rounds + 1):
                for other in (True, False):
                    read, took, got, count = measure(args, session, gauge, other)
                    if other:
                        worst = min(worst, read)
                    rows.append([str(r), "another session" if other else "the gauge's session",
                                 "%.1f" % read, "%.2f" % took, "%.2f of %d" % (got, count)])
                    time.sleep(4)   # idle again between
            stderr = gauge.stderr()
    print("gauge       processor %d, bars at 255 x 227, %d counted seconds a row" % (args.cpu, args.seconds))
    for line in stderr.splitlines():
        if line.startswith("wexa: "):
            print("said        %s" % line)
    print()
    print(benchlib.table(["round", "loops started from", "gauge reads %",
                          "gauge took % of its processor", "loops got processors"], rows))
    print()
    print("lowest reading with the loops in another session %.1f %% (target at least %.0f %%)"
          % (worst, TARGET))
    print("meets the target" if worst >= TARGET else "misses the target")
    return 0 if worst >= TARGET else 1


if __name__ == "__main__":
    sys.exit(main())
