"""Big settings files: how long the gauge takes from its start to its
window, and from SIGTERM to its exit (the save), with a settings file of
N MiB. Given --before, an earlier build runs beside this one, file for
file, in the same run, and the two saved files must be the same bytes.

    python3 bench/settings_size.py --wexa build/wexa [--before old/wexa]

The files: "blank", N MiB of empty lines and then the gauge's own keys;
"keys", the gauge's keys and then N MiB of keys it does not know.
"""

import argparse
import os
import signal
import subprocess
import sys
import time

import benchlib

MIB = 1 << 20
TARGET_S = 1.0   # for a load and a save of 16 MiB


def blank_file(size):
    return "\n" * size + benchlib.settings_text(width=200, height=100, graph_type=1)


def keys_file(size):
    lines, total, n = [benchlib.settings_text(width=200, height=100, graph_type=1), "[Extra]\n"], 0, 0
    while total < size:
        line = "Unknown%07d=%d\n" % (n, n % 100)
        lines.append(line)
        total += len(line)
        n += 1
    return "".join(lines)


SHAPES = {"blank": blank_file, "keys": keys_file}


def visible(env, pid):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, universal_newlines=True)
    return out.stdout.split()


def one_run(binary, cpu, display, text):
    """Seconds to the window and from SIGTERM to the exit, and the saved bytes."""
    start = time.monotonic()
    program = benchlib.Program(binary, cpu, display.env, settings=text)
    try:
        benchlib.wexa_e2e.wait_for(lambda: visible(display.env, program.pid), "the window",
                                   timeout=600, interval=0.01)
        shown = time.monotonic() - start
        stop = time.monotonic()
        program.proc.send_signal(signal.SIGTERM)
        program.proc.wait(timeout=600)
        saved = time.monotonic() - stop
        with open(os.path.join(program.folder, os.path.basename(binary) + ".INI"), "rb") as f:
            after = f.read()
        said = program.stderr()
    finally:
        program.stop()
    if said:
        print("%s said: %s" % (binary, said.strip()), file=sys.stderr)
    return shown, saved, after


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wexa", required=True)
    parser.add_argument("--before", help="an earlier build, run beside --wexa")
    parser.add_argument("--cpu", type=int, default=benchlib.default_cpu())
    parser.add_argument("--files", default="blank:0,blank:1,blank:4,blank:16,keys:16",
                        help="shape:MiB, comma-separated (default %(default)s)")
    args = parser.parse_args()

    builds = [("before", args.before)] if args.before else []
    builds.append(("after" if args.before else "wexa", args.wexa))
    print("machine     %s" % benchlib.machine())
    print("processor   %d" % args.cpu)
    rows, ok = [], True
    with benchlib.PlainDisplay(keep_off=[args.cpu]) as display:
        for wanted in args.files.split(","):
            shape, mib = wanted.split(":")
            text = SHAPES[shape](int(float(mib) * MIB))
            saved_files = {}
            for name, binary in builds:
                shown, saved, after = one_run(binary, args.cpu, display, text)
                saved_files[name] = after
                rows.append([name, shape, mib, "%.3f" % shown, "%.3f" % saved,
                             "%.3f" % (shown + saved)])
                if int(float(mib)) == 16 and binary == args.wexa and shown + saved >= TARGET_S:
                    ok = False
            if len(set(saved_files.values())) > 1:
                print("the builds saved different files for %s" % wanted, file=sys.stderr)
                ok = False
    print()
    print(benchlib.table(["build", "file", "MiB", "start to window s", "SIGTERM to exit s",
                          "both s"], rows))
    print()
    print("target: a 16 MiB file loaded and saved in under %.0f s (the start's own cost "
          "included)" % TARGET_S)
    print("meets the target" if ok else "DOES NOT meet the target")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
