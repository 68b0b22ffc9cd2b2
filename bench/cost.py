"""Cost of a tick at the largest window (255 x 200) and the default one
(150 x 75), beside xload.

The gauge's own loop takes all the idle time by design, so its CPU time
says nothing of a tick's cost; bench/tick_cost measures the tick's work
in-process instead, on the real desktop backend: the sample, the painting,
the caption's figure and the presentation. Then callgrind counts its
instructions for 100 ticks. Beside it, each on its own virtual display,
xload -update 1, the real gauge and three floors run for the same wall
time (the gauge and the second and third floors in three copies each,
judged on medians),
and the X server's CPU time per update that each causes is read: once in
the first minute after start-up, and once the start-up sample (drawn as
full load, a line the picture's height) has crossed the gauge's picture,
as the gauge runs for the rest of a session; the table's other rows and
the targets are from the second. The floors are bench/least_update.py:
one point drawn a second (the least any once-a-second client costs), and
one point and a new title a second (the least a client whose title
changes, as the gauge's caption does, costs). The second floor runs again
with its clients on processors that an idle-priority loop keeps busy, as
the gauge's own loop keeps the gauge's: the same client then costs the
server more, so this third floor is the one the gauge's requests meet in
its own conditions.

Targets, at the largest window: the tick's program CPU at most xload's per
update; at most 150,000 instructions a tick; the running gauge's X server
CPU per update at most 1.1 times the second floor's.

    python3 bench/cost.py --tick-cost build-bench/bench/tick_cost --wexa build-bench/wexa
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

import benchlib

SERVER_FACTOR = 1.1        # the gauge's X server time over the second floor's
MAX_INSTRUCTIONS = 150000   # a tick, under callgrind
SIZES = [(255, 200), (150, 75)]   # the largest window, the default one
LEAST_UPDATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "least_update.py")


def tick_cost(args, display, ticks, size, wrapper=(), pause=None):
    """The figures tick_cost prints, with the X server's CPU seconds during
    exactly the ticks."""
    settings = benchlib.settings_text(width=size[0], height=size[1])
    with benchlib.Program(args.tick_cost, args.cpu, display.env,
                          args=[str(ticks), str(args.pause if pause is None else pause)],
                          settings=settings, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          wrapper=wrapper) as prog:
        if prog.proc.stdout.readline().strip() != "ready":
            raise RuntimeError("tick_cost did not start: " + prog.stderr())
        x0 = display.cpu_seconds()
        prog.proc.stdin.write("go\n")
        prog.proc.stdin.flush()
        if prog.proc.stdout.readline().strip() != "done":
            raise RuntimeError("tick_cost did not finish: " + prog.stderr())
        x1 = display.cpu_seconds()
        prog.proc.stdin.write("go\n")
        prog.proc.stdin.flush()
        out, _ = prog.proc.communicate(timeout=120)
        figures = dict(line.split(None, 1) for line in out.splitlines() if line.strip())
        figures["x_server_s"] = x1 - x0
        figures["folder"] = prog.folder
        if wrapper:
            figures["callgrind"] = callgrind_total(prog.folder)
        return figures


def callgrind_total(folder):
    for name in os.listdir(folder):
        if name.startswith("callgrind.out"):
            with open(os.path.join(folder, name)) as f:
                for line in f:
                    m = re.match(r"(?:summary|totals):\s+(\d+)", line)
                    if m:
                        return int(m.group(1))
    raise RuntimeError("no callgrind totals in " + folder)


def side_by_side(args, size, client):
    """xload, the real gauge, the floors and a bare server, each on its
    own display, for the same wall time, twice: in the first minute after
    start-up, while the start-up sample (drawn as full load) still crosses
    the gauge's picture, and once it has left it, as the gauge runs for
    the rest of a session. The gauge and the second and third floors run
    in several copies (a single server's figure swings by more than the
    target's margin), each gauge on a processor of its own. For each
    display: the wall time and CPU seconds, in the order of names; and
    xload's own."""
    copies = len(args.gauge_cpus)
    names = ["xload", "bare", "least"] + ["gauge", "titled", "titled-busy"] * copies
    keep_off = args.gauge_cpus + [args.xload_cpu] + args.busy_cpus
    displays = [benchlib.PlainDisplay(keep_off=keep_off) for _ in names]
    progs = []
    geometry = "%dx%d" % client
    try:
        by_name = lambda name: [d for n, d in zip(names, displays) if n == name]
        # Not beside the spinning gauge: the switches would slow xload down.
        xload = subprocess.Popen(benchlib.wexa_e2e.taskset(
            [args.xload_cpu], ["xload", "-update", "1", "-geometry", geometry + "+0+0"]),
            env=by_name("xload")[0].env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        progs.append(xload)
        for cpu, display in zip(args.gauge_cpus, by_name("gauge")):
            progs.append(benchlib.Program(args.wexa, cpu, display.env,
                                          settings=benchlib.settings_text(width=size[0], height=size[1]),
                                          ini_name="wexa.INI"))
        for cpu in args.busy_cpus:
            progs.append(benchlib.busy_loop(cpu))
        floors = [("least", [], [args.xload_cpu]), ("titled", ["--title"], [args.xload_cpu]),
                  ("titled-busy", ["--title"], args.busy_cpus)]
        for name, extra, cpus in floors:
            for k, display in enumerate(by_name(name)):
                progs.append(subprocess.Popen(benchlib.wexa_e2e.taskset(
                    [cpus[k % len(cpus)]], [sys.executable, LEAST_UPDATE, "--size", geometry] + extra),
                    env=display.env))
        started = time.monotonic()
        time.sleep(5)   # past start-up

        def figures():
            return [d.cpu_seconds() for d in displays] + [benchlib.process_cpu_seconds(xload.pid)]

        def measure():
            start = figures()
            t0 = time.monotonic()
            time.sleep(args.seconds)
            end = figures()
            wall = time.monotonic() - t0
            if any((p.proc if isinstance(p, benchlib.Program) else p).poll() is not None for p in progs):
                raise RuntimeError("xload, a gauge or least_update ended early")
            return wall, [b - a for a, b in zip(start, end)]
        first = measure()
        # A column a second: the start-up sample is gone after the width.
        time.sleep(max(0.0, started + client[0] + 5 - time.monotonic()))
        steady = measure()
        # What the gauges showed: a quiet trace costs the server less than one with bursts.
        for k, display in enumerate(by_name("gauge") if shutil.which("import") else []):
            subprocess.run(["import", "-window", "root", "-crop",
                            "%dx%d+0+0" % (size[0] + 10, size[1] + 10), "+repage",
                            os.path.join(args.shots, "cost-gauge-%dx%d-%d.png" % (size[0], size[1], k))],
                           env=display.env, check=False)
        return names, first, steady
    finally:
        for p in progs:
            if isinstance(p, benchlib.Program):
                p.stop()
            else:
                benchlib.stop_process(p)
        for d in displays:
            d.stop()


def one_size(args, size):
    """The table at one window size; whether its targets are met."""
    with benchlib.PlainDisplay(keep_off=[args.cpu]) as display:
        tick = tick_cost(args, display, args.ticks, size)
    tick_us = float(tick["cpu_ns_per_tick"]) / 1000.0
    tick_x_us = tick["x_server_s"] * 1e6 / args.ticks
    client = tuple(int(v) for v in tick["client"].split())

    instructions = None
    if not args.no_callgrind and shutil.which("valgrind"):
        with benchlib.PlainDisplay(keep_off=[args.cpu]) as display:
            cg = tick_cost(args, display, 100, size, pause=0, wrapper=[
                "valgrind", "--tool=callgrind", "--toggle-collect=*RunTicks*"])
        instructions = cg["callgrind"] / 100.0

    names, first, steady = side_by_side(args, size, client)

    def per_update(measured, name):
        wall, seconds = measured
        return [sec * 1e6 / wall for n, sec in zip(names, seconds) if n == name]   # one update a second
    gauges, titled = per_update(steady, "gauge"), per_update(steady, "titled")
    busy = per_update(steady, "titled-busy")
    first_gauge_x_us = statistics.median(per_update(first, "gauge"))
    wall = steady[0]
    xload_us = steady[1][-1] * 1e6 / wall
    xload_x_us, bare_x_us, least_x_us = (per_update(steady, n)[0] for n in ("xload", "bare", "least"))
    gauge_x_us, title_x_us = statistics.median(gauges), statistics.median(titled)
    busy_x_us = statistics.median(busy)
    print()
    print("window      %d x %d client pixels (%d x %d with the frame), caption figure %s"
          % (client[0], client[1], size[0], size[1], tick["caption"].split()[0]))
    print()
    rows = [
        ["wexa tick, in-process (%d ticks)" % args.ticks, "%.1f" % tick_us, "%.1f" % tick_x_us,
         "%.0f" % instructions if instructions else "-"],
        ["wexa running, first minute (%.0f s)" % first[0], "-", "%.1f" % first_gauge_x_us, "-"],
        ["wexa running, interval 1 s (%.0f s)" % wall, "-", "%.1f" % gauge_x_us, "-"],
        ["xload -update 1 (%.0f s)" % wall, "%.1f" % xload_us, "%.1f" % xload_x_us, "-"],
        ["one point a second (%.0f s)" % wall, "-", "%.1f" % least_x_us, "-"],
        ["one point and a title a second (%.0f s)" % wall, "-", "%.1f" % title_x_us, "-"],
        ["the same beside a busy loop (%.0f s)" % wall, "-", "%.1f" % busy_x_us, "-"],
        ["X server with no client (%.0f s)" % wall, "-", "%.1f" % bare_x_us, "-"],
    ]
    print(benchlib.table(["per update", "program CPU us", "X server CPU us", "instructions"], rows))
    print("(the running gauge and the second and third floors: medians of %d copies each; the"
          " gauges %s us, the second floors %s us, the third %s us)"
          % (len(gauges), " ".join("%.0f" % g for g in gauges), " ".join("%.0f" % t for t in titled),
             " ".join("%.0f" % t for t in busy)))
    print()
    ok_program = tick_us <= xload_us
    ok_instructions = instructions is None or instructions <= MAX_INSTRUCTIONS
    ok_server = gauge_x_us <= SERVER_FACTOR * title_x_us
    print("ratios: program %.2f x xload's; X server (running) %.2f x xload's, %.2f x the first floor,"
          " %.2f x the second floor (%.2f x in the first minute), %.2f x the third (beside a busy"
          " loop, as the gauge); X server (in-process ticks) %.2f x the second floor"
          % (tick_us / xload_us, gauge_x_us / xload_x_us, gauge_x_us / least_x_us,
             gauge_x_us / title_x_us, first_gauge_x_us / title_x_us, gauge_x_us / busy_x_us,
             tick_x_us / title_x_us))
    print("target: program %.1f <= %.1f us (xload's): %s; instructions %s <= %d: %s;"
          " X server %.1f <= %.1f us (1.1 x the second floor): %s"
          % (tick_us, xload_us, "yes" if ok_program else "no",
             "%.0f" % instructions if instructions else "-", MAX_INSTRUCTIONS,
             "yes" if ok_instructions else "no", gauge_x_us, SERVER_FACTOR * title_x_us,
             "yes" if ok_server else "no"))
    return ok_program and ok_instructions and ok_server


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tick-cost", required=True)
    parser.add_argument("--wexa", required=True)
    parser.add_argument("--cpu", type=int, default=benchlib.default_cpu())
    parser.add_argument("--xload-cpu", type=int, default=None,
                        help="xload's processor (default: two below --cpu)")
    parser.add_argument("--ticks", type=int, default=1000)
    parser.add_argument("--pause", type=float, default=10.0, help="ms between ticks")
    parser.add_argument("--seconds", type=float, default=60.0,
                        help="wall time of the xload and gauge runs")
    parser.add_argument("--no-callgrind", action="store_true")
    parser.add_argument("--copies", type=int, default=3,
                        help="running gauges and second floors, side by side (default 3)")
    parser.add_argument("--shots", default=".", help="where the gauges' screenshots go")
    args = parser.parse_args()
    if args.xload_cpu is None:
        args.xload_cpu = max(0, args.cpu - 2)
    # The first gauge on --cpu, the others below it, none on xload's.
    allowed = sorted(os.sched_getaffinity(0))
    below = [c for c in reversed(allowed) if c < args.cpu and c != args.xload_cpu]
    args.gauge_cpus = ([args.cpu] + below)[:max(1, args.copies)]
    # The third floor's clients, each beside a busy loop, on the next ones down.
    rest = [c for c in below if c not in args.gauge_cpus]
    args.busy_cpus = rest[:len(args.gauge_cpus)] or [args.xload_cpu]

    print("machine     %s" % benchlib.machine())
    print("processor   %d (busy %.1f %% before the run), xload on %d, the running gauges on %s,"
          " the third floor's clients and busy loops on %s"
          % (args.cpu, benchlib.busy_share(args.cpu), args.xload_cpu,
             " ".join(str(c) for c in args.gauge_cpus), " ".join(str(c) for c in args.busy_cpus)))

    met = [one_size(args, size) for size in SIZES]
    print()
    print("at the largest window: %s" % ("meets the targets" if met[0] else "misses the targets"))
    print("at the default window: %s" % ("meets the targets" if met[1] else "misses the targets"))
    return 0 if met[0] else 1


if __name__ == "__main__":
    sys.exit(main())
