// Where the gauge puts itself so that it takes only idle time, over a fake
// /proc and /sys: both cgroup versions, its own group or a shared one, the
// right to make a group or not, autogroups on or off. What matters is what
// is written where, and that nobody else's group is touched.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/core/idle_group.h"

namespace {

// Runs plat::keepToIdleTime and plat::leaveIdleGroup over an in-memory cgroup tree and checks the
// writes that took, the wording of the result and the groups left behind. A layout function fills
// in the mount table, the membership line and the control files, and a case then adds the groups
// and rights it is about. The code under test reaches the tree through callbacks that share its
// maps, so a move between groups shows in later reads and in the checks. A tree has to stay alive
// and in place while its callbacks are in use, since they hold its address.
constexpr int kPid = 100;
const std::string kUser = "/sys/fs/cgroup/user.slice/user-1000.slice/user@1000.service";

// Directories and their control files; a write to cgroup.procs moves the
// process, as the kernel does. Only writes that took are recorded.
struct FakeTree {
    // Full path to content. A path that is not here reads and writes as ENOENT, so a case models a
    // kernel without some file by leaving it out.
    std::map<std::string, std::string> files;
    // Only makeDir and removeDir look here; read and write go by files alone. group() keeps the
    // two in step.
    std::set<std::string> dirs;
    std::set<std::string> refused;  // EACCES on write
    // One answer for the whole tree: makeDir gives EACCES for a new directory while this is false,
    // whatever its parent.
    bool mayMakeDirs = false;
    // Entries have the form path=text, in the order they took effect. A write that fails leaves no
    // entry.
    std::vector<std::string> writes;
    int sessionsStarted = 0;
    std::vector<std::string> scopesAsked;

    // A service manager that makes the scope in app.slice and moves the
    // process there; idle says whether it sets the scope's cpu.idle.
    void answerScopes(bool idle, int refuse = 0) {
        // The unit name is recorded before the refusal, so a manager that answers with an errno
        // still counts as asked. On success the group has to exist before the move, as a write to
        // a cgroup.procs that is not in files gives ENOENT.
        manager = [this, idle, refuse](const std::string& unit) {
            scopesAsked.push_back(unit);
            if (refuse) return refuse;
            const std::string dir = kUser + "/app.slice/" + unit;
            group(dir, "");
            // Lets the test tell the manager's directory from one the process made and should have
            // removed.
            managerMade.insert(dir);
            files[dir + "/cpu.idle"] = idle ? "1\n" : "0\n";
            // In the fake a write to cgroup.procs changes the groups' lists but not this file, so
            // the new membership is put in by hand. Otherwise a later read would still name the
            // old group.
            files["/proc/self/cgroup"] =
                "0::/user.slice/user-1000.slice/user@1000.service/app.slice/" + unit + "\n";
            // Goes through the same callback the process uses, so the pid also leaves its old
            // group's list.
            api().write(dir + "/cgroup.procs", std::to_string(kPid));
            writes.pop_back();  // the manager's, not the process's
            return 0;
        };
    }
    // Empty where no service manager is there to ask; the test hands it over only when it is set.
    std::function<int(const std::string&)> manager;
    std::set<std::string> managerMade;

    // procs holds one pid per line, each line ended by a newline. With cpuFiles false there is no
    // cpu.idle, as in a version-2 group whose parent does not hand the cpu controller down.
    void group(const std::string& dir, const std::string& procs, bool cpuFiles = true) {
        dirs.insert(dir);
        files[dir + "/cgroup.procs"] = procs;
        if (cpuFiles) files[dir + "/cpu.idle"] = "0\n";
    }

    std::string parentOf(const std::string& dir) const { return dir.substr(0, dir.rfind('/')); }

    // Each callback returns 0 or an errno value. Every call builds a new set over the same tree,
    // so state carries over from choosing a group to leaving it.
    plat::SchedulingFiles api() {
        plat::SchedulingFiles f;
        f.read = [this](const std::string& path, std::string* text) {
            auto it = files.find(path);
            if (it == files.end()) return ENOENT;
            *text = it->second;
            return 0;
        };
        f.write = [this](const std::string& path, const std::string& text) {
            // Refusal comes before the lookup, so a refused path gives EACCES whether or not the
            // file exists.
            if (refused.count(path)) return EACCES;
            auto it = files.find(path);
            if (it == files.end()) return ENOENT;
            const std::string tail = "/cgroup.procs";
            if (path.size() > tail.size() &&
                path.compare(path.size() - tail.size(), tail.size(), tail) == 0) {
                // Takes the pid out of each group's list, the target's included, before it is
                // added below. That keeps a process in one group at a time and a second join from
                // listing it twice.
                for (auto& [name, content] : files) {
                    if (name.size() <= tail.size() ||
                        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
                        continue;
                    std::string kept;
                    size_t at = 0;
                    while (at < content.size()) {
                        size_t end = content.find('\n', at);
                        if (end == std::string::npos) end = content.size();
                        const std::string line = content.substr(at, end - at);
                        // Whole lines are compared, so 100 is not taken out of 1000. Moving 100
                        // out of "200\n100\n300\n" leaves "200\n300\n". The text written has to be
                        // the bare pid, without a newline.
                        if (!line.empty() && line != text) kept += line + "\n";
                        at = end + 1;
                    }
                    content = kept;
                }
                // The iterator found before the loop still holds: the loop changes contents in
                // place and neither adds nor erases entries.
                it->second += text + "\n";
            } else {
                // Kept exactly as written, without a newline. A written cpu.idle is therefore "1",
                // while one set up by group() is "0\n", and the checks can tell them apart.
                it->second = text;
            }
            writes.push_back(path + "=" + text);
            return 0;
        };
        f.makeDir = [this](const std::string& path) {
            // Tested before the right to make directories, so a process without that right still
            // learns that the group exists and can join it.
            if (dirs.count(path)) return EEXIST;
            if (!mayMakeDirs) return EACCES;
            // A version-2 child has the cpu files only where its parent
            // hands the controller down.
            const auto control = files.find(parentOf(path) + "/cgroup.subtree_control");
            // With no cgroup.subtree_control beside it, as in version1, the new group gets
            // cpu.idle. With "memory pids\n" there it does not, and a write to its cpu.idle then
            // gives ENOENT.
            const bool cpu =
                control == files.end() || control->second.find("cpu") != std::string::npos;
            group(path, "", cpu);
            return 0;
        };
        f.removeDir = [this](const std::string& path) {
            if (!dirs.count(path)) return ENOENT;
            // As in the kernel, a group with a process in it cannot be removed, so the process has
            // to move out first.
            if (!files[path + "/cgroup.procs"].empty()) return EBUSY;
            dirs.erase(path);
            // The slash is part of the prefix, so removing /wexa-idle would not touch the files of
            // a sibling such as /wexa-idle2. erase returns the next entry, which keeps the walk
            // valid.
            for (auto it = files.begin(); it != files.end();)
                it =
                    it->first.compare(0, path.size() + 1, path + "/") == 0 ? files.erase(it) : ++it;
            return 0;
        };
        return f;
    }
};

// This kernel's layout: the cpu controller in a version-1 hierarchy of its
// own, the unified tree beside it without it.
void version1(FakeTree& t, const std::string& path) {
    // In a mountinfo line the fourth field is the group the mount shows as its root and the fifth
    // is the mount point; the options at the end name the controllers. /gauge is thus found at
    // /sys/fs/cgroup/cpu,cpuacct/gauge.
    t.files["/proc/self/mountinfo"] =
        "25 30 0:22 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
        "26 25 0:23 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid - cgroup cgroup rw,cpu,cpuacct\n"
        "27 25 0:24 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"
        "28 25 0:25 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n";
    // The memory line comes first and names another group, so taking the first line instead of the
    // one with the cpu controller would lead to the wrong place.
    t.files["/proc/self/cgroup"] = "4:memory:/elsewhere\n1:cpu,cpuacct:" + path + "\n0::/\n";
    // Just the root group is made here. A case that passes another path has to add that group
    // itself.
    t.group("/sys/fs/cgroup/cpu,cpuacct", "1\n");
    t.files["/sys/fs/cgroup/unified/cgroup.controllers"] = "\n";
}

// systemd's: one tree, the cpu controller handed down to the user's manager.
void version2(FakeTree& t, const std::string& path) {
    // The parameterized test searches for these very options to recognise a unified tree. If they
    // change here, it expects that no scope is ever asked for.
    t.files["/proc/self/mountinfo"] =
        "25 30 0:22 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
    t.files["/proc/self/cgroup"] = "0::" + path + "\n";
    // Put in by hand instead of through group(), because the root group of a version-2 tree has no
    // cpu.idle.
    t.dirs.insert("/sys/fs/cgroup");
    t.files["/sys/fs/cgroup/cgroup.procs"] = "1\n";
    t.files["/sys/fs/cgroup/cgroup.controllers"] = "cpuset cpu io memory pids\n";
    // makeDir reads this to decide whether a new top-level group gets cpu.idle.
    t.files["/sys/fs/cgroup/cgroup.subtree_control"] = "cpu memory pids\n";
    t.group("/sys/fs/cgroup/user.slice", "");
    t.group("/sys/fs/cgroup/user.slice/user-1000.slice", "");
    t.group(kUser, "");
    t.group(kUser + "/app.slice", "");
}

// The facts every layout shares: the process, its processor and its names.
plat::SchedulingFacts gaugeFacts() {
    // These values come back in the expected texts: cpu 3 as "processor 3", groupName as the
    // top-level /wexa-idle, and programName with the pid as app-wexa-100.scope. Cases switch on
    // the session flags themselves.
    plat::SchedulingFacts facts;
    facts.pid = kPid;
    facts.cpu = 3;
    facts.programName = "wexa";
    facts.groupName = "wexa-idle";
    return facts;
}

// One layout and what should come of it. setUp is a plain function pointer, so the lambdas in the
// table cannot capture anything.
struct Case {
    const char* name;
    void (*setUp)(FakeTree&, plat::SchedulingFacts&);
    std::vector<std::string> writes;  // in order; nothing else is written
    // Compared in full, unlike warning, of which a part is enough.
    const char* how;
    const char* warning;  // a part of the line, or "" for none
};

// Some entries build paths from kUser while the table is initialized, so kUser has to be defined
// above it in this file.
const Case kCases[] = {
    {"v1: alone in a group of its own, which is made idle",
     [](FakeTree& t, plat::SchedulingFacts&) {
         // The right to make groups is given but not used: a group the process has to itself is
         // made idle where it is.
         version1(t, "/gauge");
         t.group("/sys/fs/cgroup/cpu,cpuacct/gauge", "100\n");
         t.mayMakeDirs = true;
     },
     {"/sys/fs/cgroup/cpu,cpuacct/gauge/cpu.idle=1"},
     "its own group /gauge, made idle",
     ""},
    {"v1: its own group idle already: nothing to write",
     [](FakeTree& t, plat::SchedulingFacts&) {
         version1(t, "/gauge");
         t.group("/sys/fs/cgroup/cpu,cpuacct/gauge", "100\n");
         // Already idle, so no write is expected and the text says "idle" instead of "made idle".
         t.files["/sys/fs/cgroup/cpu,cpuacct/gauge/cpu.idle"] = "1\n";
     },
     {},
     "its own group /gauge, idle",
     ""},
    {"v1: a group shared with a shell and its jobs: a group of its own at the top instead",
     [](FakeTree& t, plat::SchedulingFacts&) {
         version1(t, "/terminal");
         // The pid stands between two others, so the process is not alone here. The expected order
         // sets cpu.idle before the pid is moved, so the process never runs in the new group at
         // normal weight.
         t.group("/sys/fs/cgroup/cpu,cpuacct/terminal", "200\n100\n300\n");
         t.mayMakeDirs = true;
         t.answerScopes(true);  // not asked: a version-1 tree is not the manager's to give
     },
     {"/sys/fs/cgroup/cpu,cpuacct/wexa-idle/cpu.idle=1",
      "/sys/fs/cgroup/cpu,cpuacct/wexa-idle/cgroup.procs=100"},
     "a group of its own at the top, /wexa-idle, idle",
     ""},
    {"v1: shared, and no right to make a group: says what it takes",
     [](FakeTree& t, plat::SchedulingFacts&) {
         version1(t, "/terminal");
         // Neither a new group nor a manager is to be had, so the warning is the whole result. Two
         // groups of equal weight split a processor evenly, hence "up to half".
         t.group("/sys/fs/cgroup/cpu,cpuacct/terminal", "200\n100\n");
     },
     {},
     "the group /terminal, shared",
     "it shares its scheduling group /terminal with other processes, so a busy task in another "
     "group loses up to half of processor 3 to it; start it as \"systemd-run --user --scope -p "
     "CPUWeight=idle wexa\" to take nothing"},
    {"v1: its own group refuses cpu.idle, and no right to make one",
     [](FakeTree& t, plat::SchedulingFacts&) {
         version1(t, "/gauge");
         t.group("/sys/fs/cgroup/cpu,cpuacct/gauge", "100\n");
         // The refused write is not recorded, so the expected list is empty although the process
         // is alone in its group. The errno text reaches the warning.
         t.refused.insert("/sys/fs/cgroup/cpu,cpuacct/gauge/cpu.idle");
     },
     {},
     "the group /gauge, shared",
     "cannot make its group /gauge idle (Permission denied), so"},
    {"v1: a top-level group left by another copy is joined",
     [](FakeTree& t, plat::SchedulingFacts&) {
         version1(t, "/");
         // 555 is the other copy. makeDir answers EEXIST here, which has to count as a group to
         // join even without the right to make one. cpu.idle is written again although it is
         // already set.
         t.group("/sys/fs/cgroup/cpu,cpuacct/wexa-idle", "555\n");
         t.files["/sys/fs/cgroup/cpu,cpuacct/wexa-idle/cpu.idle"] = "1\n";
     },
     {"/sys/fs/cgroup/cpu,cpuacct/wexa-idle/cpu.idle=1",
      "/sys/fs/cgroup/cpu,cpuacct/wexa-idle/cgroup.procs=100"},
     "a group of its own at the top, /wexa-idle, idle",
     ""},
    {"v1: the root group as root, autogroups on: a group of its own at the top",
     [](FakeTree& t, plat::SchedulingFacts&) {
         version1(t, "/");
         t.files["/proc/sys/kernel/sched_autogroup_enabled"] = "1\n";
         t.files["/proc/self/autogroup"] = "/autogroup-7 nice 0\n";
         // With this right a group of its own comes before the autogroup, so /proc/self/autogroup
         // is not written.
         t.mayMakeDirs = true;
     },
     {"/sys/fs/cgroup/cpu,cpuacct/wexa-idle/cpu.idle=1",
      "/sys/fs/cgroup/cpu,cpuacct/wexa-idle/cgroup.procs=100"},
     "a group of its own at the top, /wexa-idle, idle",
     ""},
    {"root group, a user leading its own session: its autogroup at nice 19",
     [](FakeTree& t, plat::SchedulingFacts& f) {
         version1(t, "/");
         t.files["/proc/sys/kernel/sched_autogroup_enabled"] = "1\n";
         t.files["/proc/self/autogroup"] = "/autogroup-7 nice 0\n";
         // As leader it may set the nice value of the session's autogroup. Linux weighs nice 19 at
         // 15 against 1024 for nice 0, so the share is about 15 in 1039, close to the 1.5 % in the
         // warning.
         f.sessionLeader = true;
     },
     {"/proc/self/autogroup=19"},
     "its session's autogroup, at nice 19",
     "a busy task in another scheduling group loses about 1.5 % of processor 3 to the gauge; start"},
    {"root group, a user started without a terminal: a session of its own first",
     [](FakeTree& t, plat::SchedulingFacts& f) {
         version1(t, "/");
         t.files["/proc/sys/kernel/sched_autogroup_enabled"] = "1\n";
         t.files["/proc/self/autogroup"] = "/autogroup-7 nice 0\n";
         // Not a leader yet, so startSession has to be called once before the autogroup is
         // written; the test counts the calls.
         f.canStartSession = true;
     },
     {"/proc/self/autogroup=19"},
     "its session's autogroup, at nice 19",
     "about 1.5 %"},
    {"root group, a user in a terminal's session: the shell's autogroup is left alone",
     [](FakeTree& t, plat::SchedulingFacts&) {
         version1(t, "/");
         t.files["/proc/sys/kernel/sched_autogroup_enabled"] = "1\n";
         // Neither session flag is set. An autogroup's nice value holds for the whole session, so
         // a write here would slow the shell's other jobs too.
         t.files["/proc/self/autogroup"] = "/autogroup-7 nice 0\n";
     },
     {},
     "its session's autogroup, shared",
     "it shares its session's scheduling group with other processes, so a busy task in another "
     "group loses up to half of processor 3 to it"},
    {"root group, autogroups off: one group for all, where the idle class holds",
     [](FakeTree& t, plat::SchedulingFacts&) {
         version1(t, "/");
         // The switch decides, not the autogroup file, which is still there. With everybody in one
         // group the idle class is enough, so no warning is due.
         t.files["/proc/sys/kernel/sched_autogroup_enabled"] = "0\n";
         t.files["/proc/self/autogroup"] = "/autogroup-7 nice 0\n";
     },
     {},
     "the root group, without autogroups",
     ""},
    {"no cpu controller anywhere, autogroups off",
     [](FakeTree& t, plat::SchedulingFacts&) {
         // No cgroup mount at all: the membership line alone gives no directory to work in.
         t.files["/proc/self/mountinfo"] = "25 30 0:22 / /proc rw - proc proc rw\n";
         t.files["/proc/self/cgroup"] = "0::/\n";
         t.files["/proc/sys/kernel/sched_autogroup_enabled"] = "0\n";
     },
     {},
     "the root group, without autogroups",
     ""},
    {"v1 seen from a container: the mount's root is the container's group",
     [](FakeTree& t, plat::SchedulingFacts&) {
         // The mount shows /docker/c1 as its root, so that part is taken off the membership path:
         // /docker/c1/gauge becomes /gauge below /sys/fs/cgroup/cpu. The text still gives the full
         // group path.
         t.files["/proc/self/mountinfo"] =
             "26 25 0:23 /docker/c1 /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n";
         t.files["/proc/self/cgroup"] = "1:cpu:/docker/c1/gauge\n";
         t.group("/sys/fs/cgroup/cpu", "1\n");
         t.group("/sys/fs/cgroup/cpu/gauge", "100\n");
     },
     {"/sys/fs/cgroup/cpu/gauge/cpu.idle=1"},
     "its own group /docker/c1/gauge, made idle",
     ""},
    {"v2: a desktop's scope of its own, made idle",
     [](FakeTree& t, plat::SchedulingFacts&) {
         version2(t, "/user.slice/user-1000.slice/user@1000.service/app.slice/app-wexa-1.scope");
         t.group(kUser + "/app.slice/app-wexa-1.scope", "100\n");
     },
     {kUser + "/app.slice/app-wexa-1.scope/cpu.idle=1"},
     "its own group /user.slice/user-1000.slice/user@1000.service/app.slice/app-wexa-1.scope, made idle",
     ""},
    {"v2: a scope without the controller is weighed in its slice, which others share",
     [](FakeTree& t, plat::SchedulingFacts&) {
         version2(t, "/user.slice/user-1000.slice/user@1000.service/app.slice/app-wexa-1.scope");
         // Without cpu.idle the scope does not count for the scheduler; the nearest group above
         // that has it does. That is app.slice, which is not the process's alone, so it is left as
         // it is.
         t.group(kUser + "/app.slice/app-wexa-1.scope", "100\n", false);
     },
     {},
     "the group /user.slice/user-1000.slice/user@1000.service/app.slice, shared",
     "it shares its scheduling group /user.slice/user-1000.slice/user@1000.service/app.slice with"},
    {"v2: a terminal's scope, as root: a group of its own at the top",
     [](FakeTree& t, plat::SchedulingFacts&) {
         version2(t, "/user.slice/user-1000.slice/user@1000.service/app.slice/vte-spawn-1.scope");
         t.group(kUser + "/app.slice/vte-spawn-1.scope", "200\n100\n");
         // With the right to make groups the top level is used. The root hands cpu down, so the
         // new group has cpu.idle.
         t.mayMakeDirs = true;
     },
     {"/sys/fs/cgroup/wexa-idle/cpu.idle=1", "/sys/fs/cgroup/wexa-idle/cgroup.procs=100"},
     "a group of its own at the top, /wexa-idle, idle",
     ""},
    {"v2: a terminal's scope, a user: the service manager's idle scope",
     [](FakeTree& t, plat::SchedulingFacts&) {
         version2(t, "/user.slice/user-1000.slice/user@1000.service/app.slice/vte-spawn-1.scope");
         t.group(kUser + "/app.slice/vte-spawn-1.scope", "200\n100\n");
         // The manager's move is taken out of the record and the scope is idle from the start, so
         // the process itself writes nothing.
         t.answerScopes(true);
     },
     {},
     "its own group /user.slice/user-1000.slice/user@1000.service/app.slice/app-wexa-100.scope, "
     "idle, from the service manager",
     ""},
    {"v2: a manager that leaves the new scope's weight: made idle by the process",
     [](FakeTree& t, plat::SchedulingFacts&) {
         version2(t, "/user.slice/user-1000.slice/user@1000.service/app.slice/vte-spawn-1.scope");
         t.group(kUser + "/app.slice/vte-spawn-1.scope", "200\n100\n");
         // The scope arrives with cpu.idle at 0, so the process writes that one file; the move is
         // still the manager's.
         t.answerScopes(false);
     },
     {kUser + "/app.slice/app-wexa-100.scope/cpu.idle=1"},
     "its own group /user.slice/user-1000.slice/user@1000.service/app.slice/app-wexa-100.scope, "
     "made idle, from the service manager",
     ""},
    {"v2: no service manager answers: says what it takes",
     [](FakeTree& t, plat::SchedulingFacts&) {
         version2(t, "/user.slice/user-1000.slice/user@1000.service/app.slice/vte-spawn-1.scope");
         t.group(kUser + "/app.slice/vte-spawn-1.scope", "200\n100\n");
         // The request fails before anything is moved, so the process stays in the terminal's
         // scope and has to warn. The test still expects one request.
         t.answerScopes(true, ECONNREFUSED);
     },
     {},
     "the group /user.slice/user-1000.slice/user@1000.service/app.slice/vte-spawn-1.scope, shared",
     "with other processes, so a busy task in another group loses up to half of processor 3"},
    {"v2: a top-level group without the controller is removed again",
     [](FakeTree& t, plat::SchedulingFacts&) {
         version2(t, "/");
         // The group can be made but gets no cpu.idle, so it is of no use and has to be gone again
         // at the end.
         t.files["/sys/fs/cgroup/cgroup.subtree_control"] = "memory pids\n";
         t.files["/proc/sys/kernel/sched_autogroup_enabled"] = "0\n";
         t.mayMakeDirs = true;
     },
     {},
     "the root group, without autogroups",
     ""},
};

// googletest finds this by argument type and prints the case's name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class IdleGroupChoiceTest : public ::testing::TestWithParam<Case> {};

TEST_P(IdleGroupChoiceTest, WritesOnlyWhatKeepsItToIdleTime) {
    const Case& c = GetParam();
    FakeTree tree;
    plat::SchedulingFacts facts = gaugeFacts();
    facts.startSession = [&tree] {
        ++tree.sessionsStarted;
        return 0;
    };
    c.setUp(tree, facts);
    if (tree.manager) facts.startIdleScope = tree.manager;
    // Taken after setUp, so that only directories added by the call below count as new.
    const std::set<std::string> dirsBefore = tree.dirs;

    const plat::IdleGroupChoice choice = plat::keepToIdleTime(tree.api(), facts);

    EXPECT_EQ(tree.writes, c.writes);
    EXPECT_EQ(choice.how, c.how);
    if (*c.warning) EXPECT_NE(choice.warning.find(c.warning), std::string::npos) << choice.warning;
    else EXPECT_EQ(choice.warning, "");
    // A session of its own only where no terminal is lost and it had none.
    EXPECT_EQ(tree.sessionsStarted, facts.canStartSession && !facts.sessionLeader ? 1 : 0);
    // The manager is asked only in a unified tree, for a group shared.
    const bool unified = tree.files["/proc/self/mountinfo"].find("cgroup2 cgroup2 rw,nsdelegate") !=
                         std::string::npos;
    // Worked out from the expected text: the manager is asked if it gave the group or if the
    // process ended up in a shared one. The version-1 /terminal case sets a manager too and
    // expects no request.
    const bool asked = tree.manager && unified &&
                       (std::string(c.how).find("service manager") != std::string::npos ||
                        std::string(c.how).find(", shared") != std::string::npos);
    EXPECT_EQ(tree.scopesAsked.size(), asked ? 1u : 0u);
    if (asked) {
        EXPECT_EQ(tree.scopesAsked[0], "app-wexa-100.scope");
    }
    // Only a group it joined stays made.
    std::set<std::string> made;
    for (const std::string& d : tree.dirs)
        if (!dirsBefore.count(d) && !tree.managerMade.count(d)) made.insert(d);
    // madeGroup can also name a group that was there before, as with another copy's /wexa-idle.
    // Then nothing new may be left, just as when madeGroup is empty.
    EXPECT_EQ(made.empty(), choice.madeGroup.empty() || dirsBefore.count(choice.madeGroup));
}

INSTANTIATE_TEST_SUITE_P(Layouts, IdleGroupChoiceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores. Cutting
                             // at 60 characters can make two names equal, so the index is added to
                             // keep them apart.
                             for (const char* p = info.param.name; *p && name.size() < 60; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name + "_" + std::to_string(info.index);
                         });

TEST(IdleGroupLeaveTest, AGroupItMadeIsLeftAndRemovedAtExit) {
    FakeTree tree;
    version1(tree, "/terminal");
    tree.group("/sys/fs/cgroup/cpu,cpuacct/terminal", "200\n100\n");
    tree.mayMakeDirs = true;
    const plat::IdleGroupChoice choice = plat::keepToIdleTime(tree.api(), gaugeFacts());
    ASSERT_EQ(choice.madeGroup, "/sys/fs/cgroup/cpu,cpuacct/wexa-idle");
    // Joining the new group took 100 out of the shared one.
    EXPECT_EQ(tree.files["/sys/fs/cgroup/cpu,cpuacct/terminal/cgroup.procs"], "200\n");

    // The process has to go back to /terminal before the directory is removed, or the fake answers
    // EBUSY.
    plat::leaveIdleGroup(tree.api(), kPid, choice);
    EXPECT_EQ(tree.files["/sys/fs/cgroup/cpu,cpuacct/terminal/cgroup.procs"], "200\n100\n");
    EXPECT_FALSE(tree.dirs.count("/sys/fs/cgroup/cpu,cpuacct/wexa-idle"));
    // The shared group's own settings were never written.
    EXPECT_EQ(tree.files["/sys/fs/cgroup/cpu,cpuacct/terminal/cpu.idle"], "0\n");
}

TEST(IdleGroupLeaveTest, ATopGroupAnotherCopyStillUsesStays) {
    FakeTree tree;
    version1(tree, "/");
    tree.group("/sys/fs/cgroup/cpu,cpuacct/wexa-idle", "555\n");
    const plat::IdleGroupChoice choice = plat::keepToIdleTime(tree.api(), gaugeFacts());
    // Set although the group was there already, so leaving has to cope with a group that others
    // are still in: 555 keeps it from being removed.
    ASSERT_FALSE(choice.madeGroup.empty());
    plat::leaveIdleGroup(tree.api(), kPid, choice);
    EXPECT_EQ(tree.files["/sys/fs/cgroup/cpu,cpuacct/wexa-idle/cgroup.procs"], "555\n");
    // The root list starts as "1\n" without the pid, so the 100 here shows that leaving wrote it
    // back to the group named in /proc/self/cgroup.
    EXPECT_EQ(tree.files["/sys/fs/cgroup/cpu,cpuacct/cgroup.procs"], "1\n100\n");
}

TEST(IdleGroupLeaveTest, ItsOwnGroupGetsItsIdleSettingBack) {
    FakeTree tree;
    version1(tree, "/gauge");
    tree.group("/sys/fs/cgroup/cpu,cpuacct/gauge", "100\n");
    const plat::IdleGroupChoice choice = plat::keepToIdleTime(tree.api(), gaugeFacts());
    ASSERT_EQ(tree.files["/sys/fs/cgroup/cpu,cpuacct/gauge/cpu.idle"], "1");
    plat::leaveIdleGroup(tree.api(), kPid, choice);
    // "0" without a newline shows that the value was written back; the file started as "0\n".
    EXPECT_EQ(tree.files["/sys/fs/cgroup/cpu,cpuacct/gauge/cpu.idle"], "0");
    EXPECT_EQ(tree.files["/sys/fs/cgroup/cpu,cpuacct/gauge/cgroup.procs"], "100\n");
}

}  // namespace
