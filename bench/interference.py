"""Interference: a fixed CPU-bound job on the watched processor, timed alone
and with the gauge running beside it, in pairs taken in turn.

    python3 bench/interference.py --wexa build-bench/wexa --loadgen build-bench/bench/loadgen
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

import benchlib
from benchlib import wexa_e2e

TARGET = 1.0   # per cent of median slowdown


def job(args, where):
    """Wall seconds of one run of the fixed job."""
    out = subprocess.run(wexa_e2e.taskset([args.cpu], [args.loadgen, "work", str(args.rounds)]),
                         check=True, capture_output=True, text=True,
                         **where.load_options()).stdout.split()
    return float(out[0])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wexa", required=True)
    parser.add_argument("--loadgen", required=True)
    parser.add_argument("--cpu", type=int, default=benchlib.default_cpu())
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--rounds", type=int, default=1500,
                        help="size of the job (a few seconds)")
    parser.add_argument("--arrangement", default="one-session", choices=benchlib.ARRANGEMENTS,
                        help="where the gauge and the job are started")
    args = parser.parse_args()
    os.environ["WEXA_BINARY"] = os.path.abspath(args.wexa)

    print("machine     %s" % benchlib.machine())
    print("processor   %d (busy %.1f %% before the run)" % (args.cpu, benchlib.busy_share(args.cpu)))
    print("arrangement %s" % args.arrangement)
    rows, slowdowns = [], []
    with wexa_e2e.XSession(keep_off=args.cpu) as session, benchlib.Arrangement(args.arrangement) as where:
        job(args, where)   # warms the caches and the processor's clock
        for pair in range(1, args.pairs + 1):
            alone = job(args, where)
            with wexa_e2e.Gauge(session, cpu=args.cpu, **where.gauge_options()) as gauge:
                gauge.main_window()
                time.sleep(2)   # past start-up: the gauge only loops and ticks
                beside = job(args, where)
                alive = gauge.proc.poll() is None
            if not alive:
                raise RuntimeError("the gauge ended during the job")
            slow = 100.0 * (beside / alone - 1.0)
            slowdowns.append(slow)
            rows.append([str(pair), "%.3f" % alone, "%.3f" % beside, "%+.2f" % slow])
    median = statistics.median(slowdowns)
    print("job         %d rounds of a million xorshift steps, wall time" % args.rounds)
    print()
    print(benchlib.table(["pair", "alone s", "with gauge s", "slowdown %"], rows))
    print()
    print("median slowdown %+.2f %% (target at most %.0f %%)" % (median, TARGET))
    print("meets the target" if median <= TARGET else "misses the target")
    return 0 if median <= TARGET else 1


if __name__ == "__main__":
    sys.exit(main())
