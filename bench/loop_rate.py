"""The main loop's idle pass rate as a share of the quantum rate (the most
passes a second the time quantum allows), on an idle processor, with no
dialog open and with the three dialogs open, taken in turn in one run. The
loop is wexa itself on a virtual display, made to report its passes with
WEXA_PASS_REPORT.

    python3 bench/loop_rate.py --wexa build/wexa
"""

import argparse
import os
import statistics
import sys

import benchlib
from benchlib import wexa_e2e

TARGET = 0.99          # share of the quantum rate
DIALOG_TARGET = 0.5    # per cent: three dialogs open against none


def share(session, cpu, seconds, dialogs):
    """(passes a second, quanta a second, others' share of the processor in
    per cent) with dialogs of each kind open."""
    settings = benchlib.settings_text(width=255, height=120)
    with wexa_e2e.Gauge(session, cpu=cpu, settings=settings,
                        env={"WEXA_PASS_REPORT": "1"}) as gauge:
        gauge.main_window()
        benchlib.open_dialogs(session, gauge, dialogs)
        others = benchlib.OthersShare(cpu, gauge.proc.pid)
        others.start()
        first, last = benchlib.wait_reports(gauge, seconds)
        busy = others.stop()
    ms = last[1] - first[1]
    return (last[0] - first[0]) * 1000.0 / ms, 1e9 / last[2], busy


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wexa", required=True, help="the wexa program")
    parser.add_argument("--cpu", type=int, default=benchlib.default_cpu())
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--pairs", type=int, default=2,
                        help="runs without and with dialogs, taken in turn")
    args = parser.parse_args()
    os.environ["WEXA_BINARY"] = os.path.abspath(args.wexa)

    print("machine     %s" % benchlib.machine())
    print("processor   %d (busy %.1f %% before the run)" % (args.cpu, benchlib.busy_share(args.cpu)))
    rates = {0: [], 1: []}
    others = {0: [], 1: []}
    quantum_rate = 0.0
    with wexa_e2e.XSession(keep_off=args.cpu) as session:
        for _ in range(args.pairs):
            for each in (0, 1):
                rate, quantum_rate, busy = share(session, args.cpu, args.seconds, each)
                rates[each].append(rate)
                others[each].append(busy)
    rows = []
    for each, label in ((0, "none"), (1, "Controls, Colours, About")):
        r = statistics.median(rates[each])
        rows.append([label, "%.0f" % r, " ".join("%.0f" % x for x in rates[each]),
                     "%.4f" % (r / quantum_rate), " ".join("%.1f" % x for x in others[each])])
    print("quantum     %.0f passes a second at most" % quantum_rate)
    print()
    print(benchlib.table(["dialogs open", "passes/s", "each run", "share of the quantum rate",
                          "others' %"], rows))
    print("(medians over the runs; others' %: the processor's time other tasks took, each run)")
    shares = [statistics.median(rates[e]) / quantum_rate for e in (0, 1)]
    change = 100.0 * (statistics.median(rates[1]) / statistics.median(rates[0]) - 1.0)
    print()
    print("with the dialogs against without: %+.2f %% (target within %.1f %%)" % (change, DIALOG_TARGET))
    print("target: a share of at least %.2f; worst %.4f" % (TARGET, min(shares)))
    met = min(shares) >= TARGET and abs(change) <= DIALOG_TARGET
    print("meets the targets" if met else "misses the targets")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
