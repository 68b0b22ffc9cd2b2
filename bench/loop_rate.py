"""The main loop's passes per second, on an idle processor, next to a bare
loop of one increment and one sched_yield on the same processor in the same
run, and their ratio. The real loop is wexa itself on a virtual display,
made to report its passes with WEXA_PASS_REPORT.

    python3 bench/loop_rate.py --bare build/bench/loop_rate_bare --wexa build/wexa
"""

import argparse
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from wexa_e2e import Gauge, XSession, allowed_cpus, wait_for  # noqa: E402

TARGET = 0.8
REPORT = re.compile(r"^wexa-passes (\d+) (\d+)$", re.M)


def bare_rate(bare, seconds, cpu):
    out = subprocess.run([bare, str(seconds), str(cpu)], check=True, capture_output=True, text=True)
    return float(out.stdout.strip())


def gauge_rate(session, seconds, cpu, warmup):
    """Passes per second over seconds, after warmup seconds of start-up."""
    gauge = Gauge(session, cpu=cpu, env={"WEXA_PASS_REPORT": "1"})
    try:
        gauge.main_window()

        def reports():
            return [(int(c), int(ms)) for c, ms in REPORT.findall(gauge.stderr())]

        first = wait_for(lambda: (lambda r: r[-1] if len(r) > warmup else None)(reports()),
                         "the loop's first reports", timeout=120)
        # Wait for a report at least the duration later, not a fixed sleep.
        last = wait_for(lambda: (lambda r: r[-1] if r and r[-1][1] - first[1] >= seconds * 1000
                                 else None)(reports()),
                        "the loop's later report", timeout=seconds + 120)
        return (last[0] - first[0]) * 1000.0 / (last[1] - first[1])
    finally:
        gauge.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bare", required=True, help="the loop_rate_bare program")
    parser.add_argument("--wexa", required=True, help="the wexa program")
    parser.add_argument("--cpu", type=int, default=allowed_cpus()[-1],
                        help="the processor to measure on (default: the last one allowed)")
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()
    os.environ["WEXA_BINARY"] = os.path.abspath(args.wexa)

    # The bare loop before and after the real one, so drift shows.
    before = bare_rate(args.bare, args.seconds, args.cpu)
    with XSession(keep_off=args.cpu) as session:
        real = gauge_rate(session, args.seconds, args.cpu, warmup=2)
    after = bare_rate(args.bare, args.seconds, args.cpu)
    bare = (before + after) / 2
    ratio = real / bare if bare else 0.0

    print(f"processor               {args.cpu}")
    print(f"bare loop, passes/s     {bare:,.0f}  (before {before:,.0f}, after {after:,.0f})")
    print(f"wexa's loop, passes/s   {real:,.0f}")
    print(f"ratio                   {ratio:.3f}  (target at least {TARGET})")
    print("meets the target" if ratio >= TARGET else "below the target")


if __name__ == "__main__":
    main()
