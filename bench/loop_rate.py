"""The main loop's idle pass rate as a share of the quantum rate (the most
passes a second the time quantum allows), on an idle processor, with no
dialog open and with the three dialogs open. The two are taken in turn,
none, three, none, three ..., each with a fresh gauge, so that a spell of
other work on the shared machine falls on one run and not on one side:
the figures are the medians, and every run is printed with the share of the
processor that other tasks took meanwhile and where the missing quanta
went. The loop is wexa itself on a virtual display, made to report its
passes with WEXA_PASS_REPORT.

    python3 bench/loop_rate.py --wexa build/wexa --cpu 8
"""

import argparse
import os
import statistics
import sys

import benchlib
from benchlib import wexa_e2e

TARGET = 0.99          # share of the quantum rate
DIALOG_TARGET = 0.5    # per cent: three dialogs open against none
LABELS = ("none", "Controls, Colours, About")


def measure(session, cpu, seconds, dialogs):
    """One run: {share, rate, others, lost: {kind: quanta a second}}."""
    settings = benchlib.settings_text(width=255, height=120)
    with wexa_e2e.Gauge(session, cpu=cpu, settings=settings,
                        env={"WEXA_PASS_REPORT": "1"}) as gauge:
        gauge.main_window()
        benchlib.open_dialogs(session, gauge, dialogs)
        others = benchlib.OthersShare(cpu, gauge.proc.pid)
        others.start()
        first, last = benchlib.wait_reports(gauge, seconds)
        busy = others.stop()
        text = gauge.stderr()
    s = (last[1] - first[1]) / 1000.0
    a, b = benchlib.lost_quanta(text, first), benchlib.lost_quanta(text, last)
    lost = {k: (b[k] - a[k]) / s for k in b}
    return {"share": benchlib.quantum_share(first, last), "rate": (last[0] - first[0]) / s,
            "quantum_rate": 1e9 / last[2], "others": busy, "lost": lost}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wexa", required=True, help="the wexa program")
    parser.add_argument("--cpu", type=int, default=benchlib.default_cpu())
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--pairs", type=int, default=5,
                        help="runs without and with dialogs, taken in turn")
    args = parser.parse_args()
    os.environ["WEXA_BINARY"] = os.path.abspath(args.wexa)

    print("machine     %s" % benchlib.machine())
    print("processor   %d (busy %.1f %% before the run)" % (args.cpu, benchlib.busy_share(args.cpu)))
    runs = {0: [], 1: []}
    order = []
    with wexa_e2e.XSession(keep_off=args.cpu) as session:
        for _ in range(args.pairs):
            for each in (0, 1):
                r = measure(session, args.cpu, args.seconds, each)
                runs[each].append(r)
                order.append((each, r))
    quantum_rate = order[-1][1]["quantum_rate"]
    print("quantum     %.0f passes a second at most; %d pairs of %.0f s runs, in turn"
          % (quantum_rate, args.pairs, args.seconds))
    print()
    rows = []
    for i, (each, r) in enumerate(order):
        lost = r["lost"]
        rows.append([str(i + 1), LABELS[each], "%.0f" % r["rate"], "%.4f" % r["share"],
                     "%.2f" % r["others"]] +
                    ["%.1f" % lost.get(k, 0.0) for k in benchlib.LOST_KINDS] +
                    ["%.0f" % lost.get("stops", 0.0), "%.2f" % (lost.get("stop_ns", 0.0) / 1e6),
                     "%.2f" % (lost.get("charged_ns", 0.0) / 1e6),
                     "%.4f" % (lost.get("given_ns", 0.0) / 1e9)])
    print(benchlib.table(["run", "dialogs open", "passes/s", "share", "others' %"] +
                         ["lost: %s" % k for k in benchlib.LOST_KINDS] +
                         ["stops/s", "stopped ms/s", "charged ms/s", "given s/s"], rows))
    print("(lost: quanta given a second that ended no pass, to the work of a plain check, of "
          "one that read the display, of one after a dispatched message, to writing the "
          "report itself, or to a stop in the check that passed them; stops: the spin's stops a second and their length; charged: the "
          "stops charged to the gauge that were taken off the time given; given: the time "
          "given a second)")
    print()
    rows = []
    for each in (0, 1):
        shares = [r["share"] for r in runs[each]]
        rows.append([LABELS[each], "%.0f" % statistics.median(r["rate"] for r in runs[each]),
                     "%.4f" % statistics.median(shares), "%.4f" % min(shares),
                     "%.2f" % statistics.median(r["others"] for r in runs[each])])
    print(benchlib.table(["dialogs open", "passes/s", "share (median)", "lowest",
                          "others' % (median)"], rows))
    medians = [statistics.median(r["share"] for r in runs[e]) for e in (0, 1)]
    change = 100.0 * (medians[1] / medians[0] - 1.0)
    pairs = [100.0 * (b["share"] / a["share"] - 1.0) for a, b in zip(runs[0], runs[1])]
    print()
    print("with the dialogs against without: %+.2f %% of the medians (target within %.1f %%); "
          "each pair: %s" % (change, DIALOG_TARGET, " ".join("%+.2f" % p for p in pairs)))
    print("target: a median share of at least %.2f on each side; worst %.4f" % (TARGET, min(medians)))
    met = min(medians) >= TARGET and abs(change) <= DIALOG_TARGET
    print("meets the targets" if met else "misses the targets")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
