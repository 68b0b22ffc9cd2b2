"""Cost of a tick at the largest window (255 x 200) and the default one
(150 x 75), beside xload.

The gauge's own loop takes all the idle time by design, so its CPU time
says nothing of a tick's cost; bench/tick_cost measures the tick's work
in-process instead, on the real desktop backend: the sample, the painting,
the caption's figure, and the loop's next check of the queue, which
presents the picture and sends it and the title to the server. It runs in
rounds, each with xload -update 1 running beside it at the same size on
the screen, whose CPU time per update is read over the same seconds: this
machine's speed moves by more than the target's margin from one minute
to the next. A tick a second, as the gauge ticks: a tick's time is mostly
what it finds gone from the caches, so ticks closer together cost less.
First it sleeps between ticks, as if the processor had slept or run other
work; then the same rounds run with the idle loop's passes between the
ticks, as the gauge runs on an idle processor, where it never sleeps.
Then callgrind counts the tick's instructions for 100 ticks. Beside it,
each on its own virtual display, xload -update 1, the real gauge and two
floors run for the same wall time (the gauge and the second floor in
three copies each, judged on medians), and the X server's CPU time per update that each causes is
read: once in the first minute after start-up, and once the start-up
sample (drawn as full load, a line the picture's height) has crossed the
gauge's picture, as the gauge runs for the rest of a session; the
table's other rows and the targets are from the second. The floors are
bench/least_update.py: one point drawn a second (the least any
once-a-second client costs), and one point and a new title a second (the
least a client whose title changes, as the gauge's caption does, costs).

Each client has a processor of its own, as the gauge pins itself to one.
A server woken from another processor costs more than one woken where its
client runs, so all of this runs twice: with each server on its client's
processor ("together", where the scheduler of a desktop wakes it) and
with the servers on the processors no client has ("apart").

Targets, at the largest window: the tick's program CPU between the loop's
passes at most that of xload's update beside it (medians of the rounds);
at most 150,000 instructions a tick; the running gauge's X server CPU per
update at most 1.1 times the second floor's, in each placement.

Then all of it once more with the gauge at scale 2 (WEXA_SCALE=2, as on a
192-dpi screen) at the largest window, beside xload and the floors at the
same size on the screen, twice the program's in each direction. Target
there: the tick's program CPU between the loop's passes at most that of
xload's update beside it.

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
# The largest window, the default one, and the largest at scale 2.
SIZES = [((255, 200), 1), ((150, 75), 1), ((255, 200), 2)]
PLACEMENTS = ["together", "apart"]   # each client's server on its processor, or off all clients'
LEAST_UPDATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "least_update.py")


def scaled_env(env, scale):
    """The environment of a gauge at scale; at 1 as it is."""
    return env if scale == 1 else dict(env, WEXA_SCALE=str(scale))


def tick_cost(args, display, ticks, size, wrapper=(), pause=None, scale=1, beside=None, loop=False):
    """The figures tick_cost prints, with the X server's CPU seconds during
    exactly the ticks. beside: a display for xload, started at the same
    size on the screen once the window is up, whose CPU time per update
    is read over the same seconds as the ticks. loop: the idle loop's
    passes between the ticks, not a sleep."""
    settings = benchlib.settings_text(width=size[0], height=size[1])
    xload = None
    with benchlib.Program(args.tick_cost, args.cpu, scaled_env(display.env, scale),
                          args=[str(ticks), str(args.pause if pause is None else pause)]
                          + (["loop"] if loop else []),
                          settings=settings, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          wrapper=wrapper) as prog:
        try:
            ready = prog.proc.stdout.readline().split()
            if not ready or ready[0] != "ready":
                raise RuntimeError("tick_cost did not start: " + prog.stderr())
            if beside is not None:
                geometry = "%dx%d+0+0" % (scale * int(ready[1]), scale * int(ready[2]))
                xload = subprocess.Popen(benchlib.wexa_e2e.taskset(
                    [args.xload_cpu], ["xload", "-update", "1", "-geometry", geometry]),
                    env=beside.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(3)   # past its start-up
                xload0, wall0 = benchlib.process_cpu_seconds(xload.pid), time.monotonic()
            x0 = display.cpu_seconds()
            prog.proc.stdin.write("go\n")
            prog.proc.stdin.flush()
            if prog.proc.stdout.readline().strip() != "done":
                raise RuntimeError("tick_cost did not finish: " + prog.stderr())
            x1 = display.cpu_seconds()
            if xload is not None:
                # One update a second.
                xload_us = ((benchlib.process_cpu_seconds(xload.pid) - xload0) * 1e6
                            / (time.monotonic() - wall0))
        finally:
            benchlib.stop_process(xload)
        prog.proc.stdin.write("go\n")
        prog.proc.stdin.flush()
        out, _ = prog.proc.communicate(timeout=120)
        figures = dict(line.split(None, 1) for line in out.splitlines() if line.strip())
        figures["x_server_s"] = x1 - x0
        figures["folder"] = prog.folder
        if xload is not None:
            figures["xload_us"] = xload_us
        if wrapper:
            figures["callgrind"] = callgrind_total(prog.folder)
        return figures


def ticks_beside_xload(args, size, scale, loop=False):
    """Rounds of in-process ticks, each with xload running at the same size
    on the screen over the same seconds (one run, side by side: this
    machine's speed moves by more than the target's margin from one minute
    to the next). The figures of each round; its servers run off the
    gauge's and xload's processors."""
    keep_off = [args.cpu, args.xload_cpu] + args.keep_off
    rounds = []
    for _ in range(max(1, args.rounds)):
        with benchlib.PlainDisplay(keep_off=keep_off) as display, \
                benchlib.PlainDisplay(keep_off=keep_off) as beside:
            rounds.append(tick_cost(args, display, args.ticks, size, scale=scale, beside=beside,
                                    loop=loop))
    return rounds


def callgrind_total(folder):
    for name in os.listdir(folder):
        if name.startswith("callgrind.out"):
            with open(os.path.join(folder, name)) as f:
                for line in f:
                    m = re.match(r"(?:summary|totals):\s+(\d+)", line)
                    if m:
                        return int(m.group(1))
    raise RuntimeError("no callgrind totals in " + folder)


def side_by_side(args, size, client, placement, scale=1):
    """xload, the real gauge, the floors and a bare server, each on its
    own display, for the same wall time, twice: in the first minute after
    start-up, while the start-up sample (drawn as full load) still crosses
    the gauge's picture, and once it has left it, as the gauge runs for
    the rest of a session. Every client runs on a processor of its own,
    as the gauge pins itself to one; its server runs there too
    ("together", where a desktop's scheduler wakes it) or on the
    processors no client has ("apart"). A server woken from another
    processor costs more, so the gauge and the floors are always placed
    alike. The clients start a share of a second apart, so no two servers
    wake at once. The gauge and the second floor run in several copies (a
    single server's figure swings by more than the target's margin). For
    each display: the wall time and CPU seconds, in the order of names;
    and xload's own. client is the program's client area; at a scale the
    others are as large on the screen as the gauge."""
    plan = ([("xload", args.xload_cpu), ("least", args.least_cpu)]
            + [p for pair in zip(args.gauge_cpus, args.titled_cpus)
               for p in (("gauge", pair[0]), ("titled", pair[1]))])
    client_cpus = [cpu for _, cpu in plan]
    keep_off = client_cpus + args.keep_off
    displays = [benchlib.PlainDisplay(keep_off=keep_off)]   # the bare server
    for _, cpu in plan:
        on = [cpu] if placement == "together" else None
        displays.append(benchlib.PlainDisplay(keep_off=keep_off, on=on))
    names = ["bare"] + [name for name, _ in plan]
    progs = []
    geometry = "%dx%d" % (scale * client[0], scale * client[1])
    try:
        started = time.monotonic()
        for k, ((name, cpu), display) in enumerate(zip(plan, displays[1:])):
            time.sleep(max(0.0, started + k / len(plan) - time.monotonic()))
            if name == "xload":
                xload = subprocess.Popen(benchlib.wexa_e2e.taskset(
                    [cpu], ["xload", "-update", "1", "-geometry", geometry + "+0+0"]),
                    env=display.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                progs.append(xload)
            elif name == "gauge":
                progs.append(benchlib.Program(args.wexa, cpu, scaled_env(display.env, scale),
                                              settings=benchlib.settings_text(width=size[0], height=size[1]),
                                              ini_name="wexa.INI"))
            else:
                extra = ["--title"] if name == "titled" else []
                progs.append(subprocess.Popen(benchlib.wexa_e2e.taskset(
                    [cpu], [sys.executable, LEAST_UPDATE, "--size", geometry] + extra), env=display.env))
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
        gauges = [d for n, d in zip(names, displays) if n == "gauge"]
        for k, display in enumerate(gauges if shutil.which("import") else []):
            subprocess.run(["import", "-window", "root", "-crop",
                            "%dx%d+0+0" % (scale * size[0] + 10, scale * size[1] + 10), "+repage",
                            os.path.join(args.shots, "cost-gauge-%dx%d%s-%s-%d.png"
                                         % (size[0], size[1], "" if scale == 1 else "-x%d" % scale,
                                            placement, k))],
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


def one_size(args, size, scale):
    """The table at one window size and scale; whether its targets are met
    (at a scale above 1, the program's alone)."""
    # The in-process ticks' server off the gauge's processor, as when apart.
    tick_server_off = [args.cpu] + args.keep_off
    ticks = ticks_beside_xload(args, size, scale)
    tick = ticks[0]
    tick_us = statistics.median(float(t["cpu_ns_per_tick"]) / 1000.0 for t in ticks)
    xload_beside_us = statistics.median(t["xload_us"] for t in ticks)
    tick_x_us = statistics.median(t["x_server_s"] for t in ticks) * 1e6 / args.ticks
    # The same between the idle loop's passes, as on an idle processor.
    looped = ticks_beside_xload(args, size, scale, loop=True)
    looped_us = statistics.median(float(t["cpu_ns_per_tick"]) / 1000.0 for t in looped)
    looped_xload_us = statistics.median(t["xload_us"] for t in looped)
    client = tuple(int(v) for v in tick["client"].split())

    instructions = None
    if not args.no_callgrind and shutil.which("valgrind"):
        with benchlib.PlainDisplay(keep_off=tick_server_off) as display:
            cg = tick_cost(args, display, 100, size, pause=0, scale=scale, wrapper=[
                "valgrind", "--tool=callgrind", "--toggle-collect=*RunTicks*"])
        instructions = cg["callgrind"] / 100.0

    runs = {placement: side_by_side(args, size, client, placement, scale) for placement in PLACEMENTS}

    def per_update(placement, name, when="steady"):
        names, first, steady = runs[placement]
        wall, seconds = steady if when == "steady" else first
        return [sec * 1e6 / wall for n, sec in zip(names, seconds) if n == name]   # one update a second

    def median(placement, name, when="steady"):
        return statistics.median(per_update(placement, name, when))

    def xload_program_us(placement):
        wall, seconds = runs[placement][2]
        return seconds[-1] * 1e6 / wall
    xload_us = statistics.mean(xload_program_us(p) for p in PLACEMENTS)
    wall = runs[PLACEMENTS[0]][2][0]

    def servers(name, when="steady"):
        return ["%.1f" % median(p, name, when) for p in PLACEMENTS]
    print()
    if scale == 1:
        print("window      %d x %d client pixels (%d x %d with the frame), caption figure %s"
              % (client[0], client[1], size[0], size[1], tick["caption"].split()[0]))
    else:
        print("window      at scale %d: %d x %d client pixels of the program's (%d x %d with the"
              " frame), %d x %d on the screen, as large as xload's and the floors', caption figure %s"
              % (scale, client[0], client[1], size[0], size[1], scale * client[0], scale * client[1],
                 tick["caption"].split()[0]))
    print()
    rows = [
        ["wexa tick, in-process, asleep between (%d x %d ticks)" % (len(ticks), args.ticks),
         "%.1f" % tick_us]
        + ["%.1f" % tick_x_us if p == "apart" else "-" for p in PLACEMENTS]   # its server kept off
        + ["%.0f" % instructions if instructions else "-"],
        ["xload -update 1, beside those ticks", "%.1f" % xload_beside_us, "-", "-", "-"],
        ["wexa tick, between the loop's passes (%d x %d)" % (len(looped), args.ticks),
         "%.1f" % looped_us, "-", "-", "-"],
        ["xload -update 1, beside those ticks", "%.1f" % looped_xload_us, "-", "-", "-"],
        ["wexa running, first minute (%.0f s)" % runs[PLACEMENTS[0]][1][0], "-"]
        + servers("gauge", "first") + ["-"],
        ["wexa running, interval 1 s (%.0f s)" % wall, "-"] + servers("gauge") + ["-"],
        ["xload -update 1 (%.0f s)" % wall, "%.1f" % xload_us] + servers("xload") + ["-"],
        ["one point a second (%.0f s)" % wall, "-"] + servers("least") + ["-"],
        ["one point and a title a second (%.0f s)" % wall, "-"] + servers("titled") + ["-"],
        ["X server with no client (%.0f s)" % wall, "-"] + servers("bare") + ["-"],
    ]
    print(benchlib.table(["per update", "program CPU us"]
                         + ["X server us, %s" % p for p in PLACEMENTS] + ["instructions"], rows))
    print("(the running gauge and the second floor: medians of %d copies each; %s)" % (len(args.gauge_cpus), "; ".join(
              "%s the gauges %s us, the second floors %s us" % (
                  p, " ".join("%.0f" % g for g in per_update(p, "gauge")),
                  " ".join("%.0f" % t for t in per_update(p, "titled"))) for p in PLACEMENTS)))
    def by_round(rounds):
        return "; ".join("%.1f and %.1f us" % (float(t["cpu_ns_per_tick"]) / 1000.0, t["xload_us"])
                         for t in rounds)
    print("(the in-process ticks and xload beside them, by round: asleep between %s; between the"
          " loop's passes %s; the clock's own %s ns a tick taken off)"
          % (by_round(ticks), by_round(looped), " ".join(t["clock_pair_ns"] for t in ticks + looped)))
    print()
    # The program's target: its tick as the gauge runs it, between the
    # loop's passes, against xload as it runs, over the same seconds.
    ok_program = looped_us <= looped_xload_us
    ok_instructions = instructions is None or instructions <= MAX_INSTRUCTIONS
    print("ratios: program between the loop's passes %.2f x xload's beside it, asleep between ticks"
          " %.2f x (medians of the rounds; %.2f x xload's mean over the later runs); X server"
          " (in-process ticks) %.2f x the second floor apart"
          % (looped_us / looped_xload_us, tick_us / xload_beside_us, tick_us / xload_us,
             tick_x_us / median("apart", "titled")))
    ok_server = True
    for p in PLACEMENTS:
        gauge, titled = median(p, "gauge"), median(p, "titled")
        ok = gauge <= SERVER_FACTOR * titled
        ok_server = ok_server and ok
        print("  %-8s X server (running) %.2f x xload's, %.2f x the first floor, %.2f x the second"
              " floor (%.2f x in the first minute): %.1f <= %.1f us (1.1 x the second floor): %s"
              % (p, gauge / median(p, "xload"), gauge / median(p, "least"), gauge / titled,
                 median(p, "gauge", "first") / titled, gauge, SERVER_FACTOR * titled,
                 ("yes" if ok else "no") + ("" if scale == 1 else " (not a target at this scale)")))
    if scale != 1:
        print("target at scale %d: program %.1f <= %.1f us (its tick between the loop's passes against"
              " xload beside it, at the same size on the screen): %s"
              % (scale, looped_us, looped_xload_us, "yes" if ok_program else "no"))
        return ok_program
    print("target: program %.1f <= %.1f us (its tick between the loop's passes against xload beside"
          " it): %s; instructions %s <= %d: %s; X server at most 1.1 x the second floor in each"
          " placement: %s"
          % (looped_us, looped_xload_us, "yes" if ok_program else "no",
             "%.0f" % instructions if instructions else "-", MAX_INSTRUCTIONS,
             "yes" if ok_instructions else "no", "yes" if ok_server else "no"))
    return ok_program and ok_instructions and ok_server


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tick-cost", required=True)
    parser.add_argument("--wexa", required=True)
    parser.add_argument("--cpu", type=int, default=benchlib.default_cpu())
    parser.add_argument("--xload-cpu", type=int, default=None,
                        help="xload's processor (default: the third of the clients' processors)")
    parser.add_argument("--keep-off", type=lambda v: [int(c) for c in v.split(",")], default=[],
                        help="processors to leave alone, as 3,4")
    parser.add_argument("--ticks", type=int, default=60, help="ticks a round")
    parser.add_argument("--rounds", type=int, default=3,
                        help="rounds of ticks, each beside xload (default 3)")
    parser.add_argument("--pause", type=float, default=1000.0,
                        help="ms between ticks (default 1000: the gauge ticks once a second)")
    parser.add_argument("--seconds", type=float, default=60.0,
                        help="wall time of the xload and gauge runs")
    parser.add_argument("--no-callgrind", action="store_true")
    parser.add_argument("--copies", type=int, default=3,
                        help="running gauges and second floors, side by side (default 3)")
    parser.add_argument("--shots", default=".", help="where the gauges' screenshots go")
    args = parser.parse_args()
    # A processor for each client: the gauges on --cpu and the next ones
    # down (then from the top), xload on the third unless told, then the
    # second floors and the first.
    allowed = sorted(c for c in os.sched_getaffinity(0) if c not in args.keep_off)
    order = ([args.cpu] + [c for c in reversed(allowed) if c < args.cpu]
             + [c for c in reversed(allowed) if c > args.cpu])
    copies = max(1, args.copies)
    if args.cpu in args.keep_off:
        parser.error("--cpu is one of the processors to leave alone")
    if len(allowed) < 2 * copies + 3:
        parser.error("too few processors for %d copies: each client needs its own, and the"
                     " servers apart at least one more" % copies)
    if args.xload_cpu is None:
        args.xload_cpu = order[2]
    order = [c for c in order if c != args.xload_cpu]
    args.gauge_cpus = order[:copies]
    args.titled_cpus, args.least_cpu = order[copies:2 * copies], order[2 * copies]

    print("machine     %s" % benchlib.machine())
    print("processor   %d (busy %.1f %% before the run), xload on %d, the running gauges on %s,"
          " the second floors on %s, the first on %d"
          % (args.cpu, benchlib.busy_share(args.cpu), args.xload_cpu,
             " ".join(str(c) for c in args.gauge_cpus), " ".join(str(c) for c in args.titled_cpus),
             args.least_cpu))

    met = [one_size(args, size, scale) for size, scale in SIZES]
    print()
    print("at the largest window: %s" % ("meets the targets" if met[0] else "misses the targets"))
    print("at the default window: %s" % ("meets the targets" if met[1] else "misses the targets"))
    print("at the largest window at scale 2: %s" % ("meets its target" if met[2] else "misses its target"))
    return 0 if met[0] and met[2] else 1


if __name__ == "__main__":
    sys.exit(main())
