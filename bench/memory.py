"""Memory: resident and proportional set size of the running gauge after
start-up and after 600 ticks (600 s at interval 1), beside xload's in the
same run, each on its own virtual display. Also the X server's CPU time per
update that each causes over the whole run.

    python3 bench/memory.py --wexa build-bench/wexa
"""

import argparse
import subprocess
import sys
import time

import benchlib

TARGET_KB = 8 * 1024   # resident set of the gauge


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wexa", required=True)
    parser.add_argument("--cpu", type=int, default=benchlib.default_cpu() - 1,
                        help="the gauge's processor (it spins there)")
    parser.add_argument("--seconds", type=float, default=600.0)
    parser.add_argument("--keep-off", type=int, action="append", default=[],
                        help="a processor that the displays and xload leave alone (the one "
                             "other benchmarks watch)")
    args = parser.parse_args()

    print("machine     %s" % benchlib.machine())
    print("processor   %d" % args.cpu)
    keep_off = [args.cpu] + args.keep_off
    with benchlib.PlainDisplay(keep_off=keep_off) as gauge_display, \
            benchlib.PlainDisplay(keep_off=keep_off) as xload_display:
        gauge = benchlib.Program(args.wexa, args.cpu, gauge_display.env,
                                 settings=benchlib.settings_text(width=255, height=200))
        xload = subprocess.Popen(
            benchlib.wexa_e2e.taskset([c for c in xload_display.cpus],
                                      ["xload", "-update", "1", "-geometry", "247x173+0+0"]),
            env=xload_display.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(5)   # start-up done: window up, first ticks painted
            t0 = time.monotonic()
            start = {"wexa": benchlib.memory_kb(gauge.pid), "xload": benchlib.memory_kb(xload.pid)}
            x0 = (gauge_display.cpu_seconds(), xload_display.cpu_seconds())
            time.sleep(args.seconds)
            wall = time.monotonic() - t0
            end = {"wexa": benchlib.memory_kb(gauge.pid), "xload": benchlib.memory_kb(xload.pid)}
            x1 = (gauge_display.cpu_seconds(), xload_display.cpu_seconds())
            if gauge.proc.poll() is not None or xload.poll() is not None:
                raise RuntimeError("a program ended early: " + gauge.stderr())
        finally:
            gauge.stop()
            benchlib.stop_process(xload)

    rows = []
    for name in ("wexa", "xload"):
        rows.append([name, start[name][0], start[name][1], end[name][0], end[name][1],
                     "%+d" % (end[name][0] - start[name][0])])
    print("run         %.0f s after a 5 s start-up, interval 1 s, 255 x 200 window" % wall)
    print()
    print(benchlib.table(["program", "RSS start KiB", "PSS start KiB", "RSS end KiB",
                          "PSS end KiB", "RSS growth KiB"], rows))
    print()
    print("X server CPU per update over the run: wexa %.1f us, xload %.1f us"
          % ((x1[0] - x0[0]) * 1e6 / wall, (x1[1] - x0[1]) * 1e6 / wall))
    worst = max(start["wexa"][0], end["wexa"][0])
    print("target: resident set at most %d KiB; wexa's largest %d KiB" % (TARGET_KB, worst))
    print("meets the target" if worst <= TARGET_KB else "misses the target")
    return 0 if worst <= TARGET_KB else 1


if __name__ == "__main__":
    sys.exit(main())
