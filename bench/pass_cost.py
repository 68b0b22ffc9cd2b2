"""The cost of a pass of the main loop, the work between two spins to a
quantum's end, from which the quantum is chosen: its distribution with
dialogs of each kind open and the pointer moving over them, so that display
events are read. Passes are told apart by what they did: a plain empty
check, one that read the display, and one after a dispatched message (a
tick, a paint). Beside it, the processor's own speed second by second (the
bare counter), since a pass costs most when the processor is at its slowest.

    python3 bench/pass_cost.py --wexa build/wexa --bare build/bench/loop_rate_bare
"""

import argparse
import os
import subprocess
import sys

import benchlib
from benchlib import wexa_e2e

CANDIDATES_US = (5, 10, 20, 50, 100)


def speed_swing(bare, cpu, seconds):
    """The bare counter's slowest and fastest whole second."""
    out = subprocess.run([bare, str(seconds + 0.5), str(cpu), "each"], check=True,
                         capture_output=True, text=True).stdout.split()
    counts = [int(x) for x in out[:-1]]
    return min(counts), max(counts)


def percentile(counts, share):
    """The step at which the cumulative count reaches share of the whole."""
    total = sum(counts.values())
    need, seen = share * total, 0
    for step in sorted(counts):
        seen += counts[step]
        if seen >= need:
            return step
    return max(counts) if counts else 0


def us(step):
    if step >= benchlib.COST_STEPS:
        return ">=%d" % (benchlib.COST_STEPS * benchlib.COST_STEP_NS // 1000)
    return "%.2f" % ((step + 1) * benchlib.COST_STEP_NS / 1000.0)


def pointer_moves(session, windows, seconds):
    """Moves the pointer to and fro over the windows, a hundred times a
    second, in one xdotool run off the watched processor."""
    spots = []
    for w in windows:
        x, y, width, height = session.client_geometry(w)
        spots += [(x + width // 4, y + height // 4), (x + 3 * width // 4, y + 3 * height // 4)]
    command = ["xdotool"]
    for i in range(int(seconds * 100)):
        x, y = spots[i % len(spots)]
        command += ["mousemove", str(x), str(y), "sleep", "0.01"]
    return subprocess.Popen(command, env=session.env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def difference(before, after):
    return {k: {s: n - before.get(k, {}).get(s, 0) for s, n in v.items()
                if n - before.get(k, {}).get(s, 0) > 0} for k, v in after.items()}


def measure(args, cpu, env):
    settings = benchlib.settings_text(width=255, height=120)
    with wexa_e2e.XSession(keep_off=cpu) as session:
        with wexa_e2e.Gauge(session, cpu=cpu, settings=settings,
                            env=env) as gauge:
            gauge.main_window()
            dialogs = benchlib.open_dialogs(session, gauge, args.each)
            mover = pointer_moves(session, [gauge.window] + dialogs, args.seconds + 10) \
                if args.pointer else None
            others = benchlib.OthersShare(cpu, gauge.proc.pid)
            try:
                others.start()
                first, last = benchlib.wait_reports(gauge, args.seconds)
                busy = others.stop()
                text = gauge.stderr()
            finally:
                if mover:
                    mover.kill()
                    mover.wait()
    return (difference(benchlib.pass_costs(text, first), benchlib.pass_costs(text, last)),
            benchlib.quantum_share(first, last), last[2], busy)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wexa", required=True)
    parser.add_argument("--bare", required=True, help="the loop_rate_bare program")
    parser.add_argument("--cpu", type=int, default=benchlib.default_cpu())
    parser.add_argument("--each", type=int, default=2, help="dialogs of each kind")
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--quanta", default="5,10,20,50,100",
                        help="quanta to try, in us, each with a fresh gauge")
    parser.add_argument("--no-pointer", dest="pointer", action="store_false",
                        help="leave the pointer still")
    args = parser.parse_args()
    args.quanta = [float(x) for x in args.quanta.split(",") if x]
    os.environ["WEXA_BINARY"] = os.path.abspath(args.wexa)

    slow, fast = speed_swing(args.bare, args.cpu, 5)
    costs, _, quantum, busy = measure(args, args.cpu, {"WEXA_PASS_REPORT": "cpu"})
    shares = []
    for q in args.quanta:
        _, share, _, others = measure(args, args.cpu, {"WEXA_PASS_REPORT": "1",
                                                       "WEXA_PASS_QUANTUM_NS": str(int(q * 1000))})
        shares.append([("%g us" % q) + (" (chosen)" if q * 1000 == quantum else ""),
                       "%.0f" % (1e6 / q), "%.4f" % share, "%.1f" % others])
    slow2, fast2 = speed_swing(args.bare, args.cpu, 5)
    slow, fast = min(slow, slow2), max(fast, fast2)

    print("machine     %s" % benchlib.machine())
    print("processor   %d; bare counter's slowest second %.2f of its fastest (%d / %d)"
          % (args.cpu, slow / fast, slow, fast))
    print("gauge       %d dialogs of each kind open, the pointer %s; %d s; quantum %.1f us; "
          "others took %.1f %% of the processor meanwhile"
          % (args.each, "moving over them" if args.pointer else "still", args.seconds,
             quantum / 1000.0, busy))
    print()
    header = ["pass", "count", "median us", "99 %", "99.9 %", "99.99 %", "max"] + \
        ["> %d us" % c for c in CANDIDATES_US]
    rows = []
    for kind in ("plain", "display", "dispatched"):
        c = costs.get(kind, {})
        total = sum(c.values())
        if not total:
            rows.append([kind, 0] + [""] * (len(header) - 2))
            continue
        over = []
        for cand in CANDIDATES_US:
            limit = cand * 1000 // benchlib.COST_STEP_NS
            n = sum(v for s, v in c.items() if s >= limit)
            over.append("%.4f %%" % (100.0 * n / total))
        rows.append([kind, total, us(percentile(c, 0.5)), us(percentile(c, 0.99)),
                     us(percentile(c, 0.999)), us(percentile(c, 0.9999)), us(max(c))] + over)
    print(benchlib.table(header, rows))
    print("(a pass's cost: the thread's processor time for the work between two spins, one clock "
          "reading included, in steps of %d ns; \"> N us\": the share of passes that overrun a "
          "quantum of N us)" % benchlib.COST_STEP_NS)
    print()
    print("idle passes as a share of the quantum rate, each quantum with a fresh gauge in turn:")
    print(benchlib.table(["quantum", "quanta/s", "share", "others' %"], shares))
    print("(others' %: the processor's time that other tasks took meanwhile)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
