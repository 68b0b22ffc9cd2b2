#include "platform/core/idle_group.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace plat {

namespace {

std::string trimmed(const std::string& text) {
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\n' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\n' || text[b - 1] == '\t')) --b;
    return text.substr(a, b - a);
}

// As getline would split it (no empty last part), without a stream: a
// stream sets up the C++ locales, whose code and tables would then be
// resident for the whole run.
std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(by, start);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// mountinfo writes a space, a tab, a newline and a backslash as \ooo.
std::string unescaped(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string oct = field.substr(i + 1, 3);
            if (oct.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(oct, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool hasWord(const std::string& list, const std::string& word, char by) {
    for (const std::string& w : split(list, by))
        if (w == word) return true;
    return false;
}

// Where the cpu controller puts the process: the group whose weight it
// shares, and the group it is in (the same, but in a version-2 tree whose
// lower levels leave the controller off).
struct CpuGroup {
    bool found = false;
    bool v2 = false;
    std::string mount;  // the hierarchy's mount point
    std::string own;    // the directory of the process's own group
    std::string dir;    // the directory of the group whose weight counts
    std::string path;   // that group's path, as /proc/self/cgroup names it
    bool isRoot() const { return found && dir == mount; }
};

struct Mount {
    std::string point, root;
};

std::string below(const Mount& m, const std::string& path) {
    std::string rel = path;
    if (m.root != "/" && rel.compare(0, m.root.size(), m.root) == 0)
        rel = rel.substr(m.root.size());
    if (rel.empty() || rel == "/") return m.point;
    return m.point + rel;
}

CpuGroup findCpuGroup(const SchedulingFiles& files) {
    CpuGroup g;
    std::string mountinfo, cgroups;
    if (files.read("/proc/self/mountinfo", &mountinfo) != 0 ||
        files.read("/proc/self/cgroup", &cgroups) != 0)
        return g;
    Mount v1, v2;
    for (const std::string& line : split(mountinfo, '\n')) {
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        const std::vector<std::string> left = split(line.substr(0, dash), ' ');
        const std::vector<std::string> right = split(line.substr(dash + 3), ' ');
        if (left.size() < 5 || right.size() < 3) continue;
        const Mount m{unescaped(left[4]), unescaped(left[3])};
        if (right[0] == "cgroup" && v1.point.empty() && hasWord(right[2], "cpu", ',')) v1 = m;
        if (right[0] == "cgroup2" && v2.point.empty()) v2 = m;
    }
    std::string v1Path, v2Path;
    bool inV1 = false, inV2 = false;
    for (const std::string& line : split(cgroups, '\n')) {
        const size_t a = line.find(':');
        const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        if (hasWord(controllers, "cpu", ',')) {
            v1Path = line.substr(b + 1);
            inV1 = true;
        } else if (line.compare(0, a, "0") == 0 && controllers.empty()) {
            v2Path = line.substr(b + 1);
            inV2 = true;
        }
    }
    if (inV1 && !v1.point.empty()) {
        g.found = true;
        g.mount = v1.point;
        g.own = g.dir = below(v1, v1Path);
        g.path = v1Path;
        return g;
    }
    std::string controllers;
    if (!inV2 || v2.point.empty() ||
        files.read(v2.point + "/cgroup.controllers", &controllers) != 0 ||
        !hasWord(trimmed(controllers), "cpu", ' '))
        return g;
    g.found = g.v2 = true;
    g.mount = v2.point;
    g.own = g.dir = below(v2, v2Path);
    g.path = v2Path;
    // A group without the controller's files is weighed as part of its parent.
    std::string ignored;
    while (g.dir != g.mount && files.read(g.dir + "/cpu.idle", &ignored) != 0) {
        g.dir = g.dir.substr(0, g.dir.rfind('/'));
        g.path = g.path.substr(0, g.path.rfind('/'));
    }
    if (g.path.empty()) g.path = "/";
    return g;
}

bool holdsOnly(const std::string& procs, int pid) {
    const std::vector<std::string> lines = split(trimmed(procs), '\n');
    return lines.size() == 1 && trimmed(lines[0]) == std::to_string(pid);
}

std::string errorText(int error) { return std::strerror(error); }

// A group that holds the process alone is made idle among its siblings:
// what a desktop's per-app scope with an idle weight gives.
bool idleOwnGroup(const SchedulingFiles& files, const CpuGroup& g, int pid, IdleGroupChoice& c,
                  std::string& failure) {
    if (!g.found || g.isRoot() || g.dir != g.own) return false;
    std::string procs, was;
    if (files.read(g.dir + "/cgroup.procs", &procs) != 0 || !holdsOnly(procs, pid)) return false;
    files.read(g.dir + "/cpu.idle", &was);
    was = trimmed(was);
    if (was == "1") {
        c.how = "its own group " + g.path + ", idle";
        return true;
    }
    const int error = files.write(g.dir + "/cpu.idle", "1");
    if (error == 0) {
        c.how = "its own group " + g.path + ", made idle";
        c.idledGroup = g.dir;
        c.idledWas = was.empty() ? "0" : was;
        return true;
    }
    failure = "cannot make its group " + g.path + " idle (" + errorText(error) + ")";
    return false;
}

}  // namespace

IdleGroupChoice keepToIdleTime(const SchedulingFiles& files, const SchedulingFacts& facts) {
    IdleGroupChoice c;
    CpuGroup g = findCpuGroup(files);
    const std::string cpu = std::to_string(facts.cpu);
    const std::string advice = "; start it as \"systemd-run --user --scope -p CPUWeight=idle " +
                               facts.programName + "\" to take nothing";
    std::string failure;
    if (idleOwnGroup(files, g, facts.pid, c, failure)) return c;

    // A unified tree is the service manager's: it makes the scope, with the
    // controller on along its path, and moves the process into it when the
    // scope's job runs.
    if (g.found && g.v2 && facts.startIdleScope) {
        const std::string unit =
            "app-" + facts.programName + "-" + std::to_string(facts.pid) + ".scope";
        if (facts.startIdleScope(unit) == 0) {
            CpuGroup moved = g;
            for (int tries = 0; tries < 50 && moved.own == g.own; ++tries) {
                if (facts.pause) facts.pause();
                moved = findCpuGroup(files);
            }
            std::string ignored;
            if (moved.own != g.own && idleOwnGroup(files, moved, facts.pid, c, ignored)) {
                c.how += ", from the service manager";
                return c;
            }
            g = moved;
        }
    }

    // A group of its own at the top of the tree, idle among every other
    // group: only where it may make one (root, or a delegated tree).
    if (g.found && !facts.groupName.empty()) {
        const std::string top = g.mount + "/" + facts.groupName;
        const int made = files.makeDir(top);
        if (made == 0 || made == EEXIST) {
            if (files.write(top + "/cpu.idle", "1") == 0 &&
                files.write(top + "/cgroup.procs", std::to_string(facts.pid)) == 0) {
                c.how = "a group of its own at the top, /" + facts.groupName + ", idle";
                c.madeGroup = top;
                c.cameFrom = g.own;
                return c;
            }
            if (made == 0) files.removeDir(top);
        }
    }

    if (!g.found || g.isRoot()) {
        std::string on;
        files.read("/proc/sys/kernel/sched_autogroup_enabled", &on);
        if (trimmed(on) != "1") {
            // Every task is weighed in one group, where the idle class holds.
            c.how = "the root group, without autogroups";
            return c;
        }
        // Autogroups: each session is a group; one of its own is weighed
        // least at nice 19, which still takes about 1.5 % from a busy group.
        bool own = facts.sessionLeader;
        if (!own && facts.canStartSession && facts.startSession) own = facts.startSession() == 0;
        if (own && files.write("/proc/self/autogroup", "19") == 0) {
            c.how = "its session's autogroup, at nice 19";
            c.warning = "a busy task in another scheduling group loses about 1.5 % of processor " +
                        cpu + " to the gauge" + advice;
            return c;
        }
        c.how = "its session's autogroup, shared";
        c.warning =
            "it shares its session's scheduling group with other processes, so a busy task "
            "in another group loses up to half of processor " +
            cpu + " to it" + advice;
        return c;
    }

    c.how = "the group " + g.path + ", shared";
    c.warning =
        (failure.empty() ? "it shares its scheduling group " + g.path + " with other processes"
                         : failure) +
        ", so a busy task in another group loses up to half of processor " + cpu + " to it" +
        advice;
    return c;
}

void leaveIdleGroup(const SchedulingFiles& files, int pid, const IdleGroupChoice& choice) {
    if (!choice.madeGroup.empty()) {
        if (!choice.cameFrom.empty())
            files.write(choice.cameFrom + "/cgroup.procs", std::to_string(pid));
        files.removeDir(choice.madeGroup);  // fails while another copy is in it
    }
    if (!choice.idledGroup.empty()) files.write(choice.idledGroup + "/cpu.idle", choice.idledWas);
}

}  // namespace plat
