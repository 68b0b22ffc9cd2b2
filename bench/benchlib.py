"""What the benchmarks share: the kernel's accounting of processors and
processes, a plain virtual display, the gauge started from a folder of its
own with a settings file, and the table they print. Standard library only.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import wexa_e2e  # noqa: E402,F401  (the e2e harness, reused by the benchmarks)

CLOCK_TICK = os.sysconf("SC_CLK_TCK")


def settings_text(width=255, height=200, graph_type=0, caption=0, interval=1):
    return ("[Controls]\nSampleInterval={}\nGraphType={}\nCaptionSelect={}\n"
            "[Position]\nHorizontal=0\nVertical=0\nWidth={}\nHeight={}\n").format(
                interval, graph_type, caption, width, height)


# ---- The kernel's accounting -------------------------------------------------

def cpu_stat(cpu):
    """(busy, total) clock ticks of one processor from /proc/stat; busy is
    everything but idle and iowait."""
    with open("/proc/stat") as f:
        for line in f:
            if line.startswith("cpu%d " % cpu):
                v = [int(x) for x in line.split()[1:]]
                idle = v[3] + v[4]
                total = sum(v[:8])   # guest time is already inside user
                return total - idle, total
    raise ValueError("no processor %d in /proc/stat" % cpu)


def process_cpu_seconds(pid):
    """CPU time of every thread of a process, from the scheduler's
    nanosecond accounting."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / 1e9


def process_run_wait(pid):
    """(running, waiting to run) nanoseconds of every thread of a process,
    from the scheduler's own accounting: the time it waited is the time
    others had the processor while it wanted it."""
    run = wait = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                fields = f.read().split()
            run += int(fields[0])
            wait += int(fields[1])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return run, wait


def cpu_steal(cpu):
    """The steal column of one processor in /proc/stat, in clock ticks."""
    with open("/proc/stat") as f:
        for line in f:
            if line.startswith("cpu%d " % cpu):
                return int(line.split()[8])
    raise ValueError("no processor %d in /proc/stat" % cpu)


def process_ticks(pid):
    """utime + stime in clock ticks, the unit of /proc/stat."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def memory_kb(pid):
    """(Rss, Pss) in KiB from smaps_rollup."""
    rss = pss = None
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Rss:"):
                rss = int(line.split()[1])
            elif line.startswith("Pss:"):
                pss = int(line.split()[1])
    return rss, pss


def busy_share(cpu, seconds=2.0):
    """Percentage of the processor in use over a short look."""
    b0, t0 = cpu_stat(cpu)
    time.sleep(seconds)
    b1, t1 = cpu_stat(cpu)
    return 100.0 * (b1 - b0) / max(1, t1 - t0)


def pick_idle_cpu(preferred, tolerance=2.0):
    """The first processor of preferred that is idle now, else preferred[0]."""
    for cpu in preferred:
        if busy_share(cpu, 1.0) <= tolerance:
            return cpu
    return preferred[0]


def float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


# ---- Processes on a display ----------------------------------------------------

class PlainDisplay:
    """Xvfb on a free display number, without a window manager, on the
    given processors (on), else kept off the given ones."""

    def __init__(self, keep_off=(), width=1024, height=768, on=None):
        allowed = sorted(os.sched_getaffinity(0))
        self.cpus = list(on) if on else [c for c in allowed if c not in keep_off] or allowed
        self.proc, self.display = wexa_e2e.start_xvfb(self.cpus, width, height)
        self.env = wexa_e2e.display_env(self.display)
        # taskset execs Xvfb, so the pid is the server's.
        self.pid = self.proc.pid

    def cpu_seconds(self):
        return process_cpu_seconds(self.pid)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        stop_process(self.proc)


def busy_loop(cpu):
    """An idle-priority loop that keeps cpu busy, as the gauge's own loop
    keeps the gauge's processor: a client beside it runs as the gauge does."""
    code = "import os\nos.sched_setscheduler(0, os.SCHED_IDLE, os.sched_param(0))\nwhile True: pass\n"
    return subprocess.Popen(wexa_e2e.taskset([cpu], [sys.executable, "-c", code]))


def stop_process(proc, timeout=20):
    if proc and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Program:
    """A program copied into a folder of its own with a settings file
    beside it, started pinned to one processor."""

    def __init__(self, binary, cpu, env, args=(), settings=None, ini_name=None, stdin=None,
                 stdout=subprocess.DEVNULL, wrapper=()):
        self.folder = tempfile.mkdtemp(prefix="wexa-bench-")
        self.binary = os.path.join(self.folder, os.path.basename(binary))
        shutil.copy2(binary, self.binary)
        if settings is not None:
            name = ini_name or os.path.basename(binary) + ".INI"
            with open(os.path.join(self.folder, name), "w") as f:
                f.write(settings)
        self.stderr_path = os.path.join(self.folder, "stderr.txt")
        self._stderr = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen(
            wexa_e2e.taskset([cpu], list(wrapper) + [self.binary] + list(args)), env=env,
            cwd=self.folder, stdin=stdin, stdout=stdout, stderr=self._stderr,
            universal_newlines=True)
        self.pid = self.proc.pid

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def stop(self):
        stop_process(self.proc)
        self._stderr.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


# ---- Output ----------------------------------------------------------------------

def table(header, rows):
    """Rows of strings in aligned columns, the first left, the rest right."""
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    lines = []
    for r in [header] + rows:
        cells = [str(r[0]).ljust(widths[0])] + [str(c).rjust(w) for c, w in zip(r[1:], widths[1:])]
        lines.append("  ".join(cells).rstrip())
        if r is header:
            lines.append("  ".join("-" * w for w in widths))
    return "\n".join(lines)


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return "%d processors, %s, Linux %s" % (os.cpu_count(), model, os.uname().release)


def default_cpu():
    """Near the top of what we may use, below the e2e tests' own (the last)."""
    allowed = sorted(os.sched_getaffinity(0))
    return allowed[-2] if len(allowed) > 2 else allowed[-1]


# ---- The gauge's dialogs and its pass reports ------------------------------------

# The system menu's letters of "C&ontrols...", "Co&lors..." and "&About...",
# and the dialogs' titles.
DIALOGS = {"o": "WEXA Controls", "l": "WEXA Color Controls", "a": "WEXA Copyright"}


def titled(session, gauge, title):
    return [w for w in gauge.windows()
            if session.frame_extents(w) is not None and session.title(w)["WM_NAME"] == title]


def open_dialog(session, gauge, letter):
    """Opens one more dialog from the gauge's system menu, from the keyboard
    (an open dialog may cover the gauge); returns its window once shown."""
    title = DIALOGS[letter]
    before = set(titled(session, gauge, title))
    base = session.override_redirect_windows()

    def menu_opened():
        session.activate(gauge.window)
        focused = session.run(["xdotool", "getwindowfocus"], check=False).strip()
        if focused != str(gauge.window):
            return False
        session.key("shift+F10")
        try:
            return wexa_e2e.wait_for(lambda: session.override_redirect_windows() - base,
                                     "the system menu", timeout=5)
        except AssertionError:
            return False
    wexa_e2e.wait_for(menu_opened, "the system menu from the keyboard")
    session.key("o")
    wexa_e2e.new_popups(session, base, 2)
    session.key(letter)
    fresh = wexa_e2e.wait_for(lambda: set(titled(session, gauge, title)) - before,
                              "the dialog %r" % title)
    dialog = fresh.pop()
    wexa_e2e.wait_for(lambda: "IsViewable" in session.run(["xwininfo", "-id", str(dialog)]),
                      "%r on the screen" % title)
    return dialog


def open_dialogs(session, gauge, each=1):
    """each times every one of the three dialogs; their windows."""
    opened = []
    for _ in range(each):
        for letter in DIALOGS:
            opened.append(open_dialog(session, gauge, letter))
    return opened


PASS_REPORT = re.compile(r"^wexa-passes (\d+) (\d+) (\d+)$", re.M)
COST_REPORT = re.compile(r"^wexa-pass-costs (\w+)((?: \d+:\d+)*)$", re.M)
COST_STEP_NS = 250
COST_STEPS = 2000   # the last step holds every dearer pass


def pass_reports(text):
    """(passes, milliseconds, quantum ns) of every report so far."""
    return [tuple(int(x) for x in m) for m in PASS_REPORT.findall(text)]


def pass_costs(text, report):
    """The pass costs that follow a report, by kind: {kind: {step: count}},
    counted from the start."""
    line = "wexa-passes %d %d %d\n" % report
    after = text.split(line, 1)[1].split("wexa-passes", 1)[0]
    costs = {}
    for kind, cells in COST_REPORT.findall(after):
        costs[kind] = {int(a): int(b) for a, b in (c.split(":") for c in cells.split())}
    return costs


LOST_REPORT = re.compile(r"^wexa-pass-lost plain (\d+) display (\d+) dispatched (\d+) report (\d+) "
                         r"spanned (\d+) stops (\d+) stop-ns (\d+) charged (\d+) charged-ns (\d+) given-ns (\d+)$", re.M)
LOST_KINDS = ("plain", "display", "dispatched", "report", "spanned")
LOST_FIELDS = LOST_KINDS + ("stops", "stop_ns", "charged", "charged_ns", "given_ns")


def lost_quanta(text, report):
    """What follows a report, counted from the start: {kind: quanta given
    that ended no pass} for the work of each kind of pass, for the
    report's own writing and for stops in the check that passed them
    ("spanned"); the check's stops (others had the processor), as
    "stops" and "stop_ns"; the stops charged to the gauge that were taken
    off the time given, as "charged" and "charged_ns"; and the time given,
    "given_ns"."""
    line = "wexa-passes %d %d %d\n" % report
    after = text.split(line, 1)[1].split("wexa-passes", 1)[0]
    m = LOST_REPORT.search(after)
    if not m:
        return {}
    return dict(zip(LOST_FIELDS, (int(x) for x in m.groups())))


def wait_reports(gauge, seconds, timeout=120):
    """The next report from now and the first one at least seconds after it."""
    known = len(pass_reports(gauge.stderr()))
    first = wexa_e2e.wait_for(
        lambda: (lambda r: r[known] if len(r) > known else None)(pass_reports(gauge.stderr())),
        "the loop's next report", timeout=timeout)
    last = wexa_e2e.wait_for(
        lambda: next((r for r in pass_reports(gauge.stderr()) if r[1] - first[1] >= seconds * 1000),
                     None), "the loop's later report", timeout=seconds + timeout)
    return first, last


def quantum_share(first, last):
    """Passes between two reports as a share of the quanta in that time."""
    quanta = (last[1] - first[1]) * 1e6 / last[2]
    return (last[0] - first[0]) / quanta if quanta else 0.0


class OthersShare:
    """The share of a processor that tasks other than pid took between
    start() and stop(), in per cent: the processor's busy time less pid's."""

    def __init__(self, cpu, pid):
        self.cpu, self.pid = cpu, pid

    def start(self):
        self.first = cpu_stat(self.cpu) + (process_ticks(self.pid),)

    def stop(self):
        busy, total = cpu_stat(self.cpu)
        ticks = process_ticks(self.pid)
        d_total = max(1, total - self.first[1])
        return 100.0 * (busy - self.first[0] - (ticks - self.first[2])) / d_total


# ---- Where the gauge and the load are started ---------------------------------

ARRANGEMENTS = ("one-session", "sessions", "cgroups", "shared")


class Arrangement:
    """Where the gauge and a load are started, as users start them: from one
    session; a session each; a cpu cgroup each, the gauge's holding only it
    (as a desktop starts an app); or one cgroup holding the gauge, the load
    and a shell that waits (a terminal's scope). The kernel shares a
    processor between groups by weight, so each is a case of its own. The
    groups are made at the top of the cpu tree (root only) and removed on
    close, whatever happened."""

    def __init__(self, name):
        if name not in ARRANGEMENTS:
            raise ValueError("arrangement %r: one of %s" % (name, ", ".join(ARRANGEMENTS)))
        self.name = name
        self.groups, self.extras = [], []
        self.gauge_group = self.load_group = None
        if name in ("cgroups", "shared"):
            top = cpu_tree()
            if top is None or os.geteuid() != 0:
                raise RuntimeError("the %s arrangement needs root and a cpu controller" % name)
            self.gauge_group = self._group(top, "gauge" if name == "cgroups" else "shared")
            self.load_group = self._group(top, "load") if name == "cgroups" else self.gauge_group
        if name == "shared":
            self.extras.append(subprocess.Popen(["sleep", "infinity"],
                                                preexec_fn=wexa_e2e.join_cgroup(self.gauge_group)))

    def _group(self, top, what):
        folder = os.path.join(top, "wexa-bench-%s-%s" % (uuid.uuid4().hex[:12], what))
        os.mkdir(folder)
        self.groups.append(folder)
        return folder

    def gauge_options(self):
        """Keywords for wexa_e2e.Gauge."""
        return {"cgroup": self.gauge_group, "new_session": self.name == "sessions"}

    def load_options(self):
        """Keywords for subprocess.Popen or run of a load."""
        return {"start_new_session": self.name == "sessions",
                "preexec_fn": wexa_e2e.join_cgroup(self.load_group)}

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        for proc in self.extras:
            proc.kill()
            proc.wait()
        for folder in reversed(self.groups):
            deadline = time.monotonic() + 10
            while os.path.isdir(folder):
                try:
                    os.rmdir(folder)
                except OSError:   # a process in it is still ending
                    if time.monotonic() > deadline:
                        raise
                    time.sleep(0.1)


def cpu_tree():
    """The folder at the top of the cpu controller's cgroup tree, or None."""
    with open("/proc/self/mountinfo") as f:
        mounts = [line.split(" - ") for line in f if " - " in line]
    for left, right in mounts:
        if right.split()[0] == "cgroup" and "cpu" in right.split()[2].split(","):
            return left.split()[4]
    for left, right in mounts:
        if right.split()[0] == "cgroup2":
            with open(os.path.join(left.split()[4], "cgroup.subtree_control")) as f:
                if "cpu" in f.read().split():
                    return left.split()[4]
    return None
