// The idle class keeps a task to idle time only among the tasks of its own
// scheduling group: between groups the kernel shares a processor by the
// groups' weights, whatever the tasks' class. So the loop must also sit in
// a group that is idle among the others, as high in the tree as it can
// reach, without making any other process idle. This works that out from
// /proc and /sys, which a test stands in for.
#pragma once

#include <functional>
#include <string>

namespace plat {

// What the choice reads and writes. Each returns 0 or an errno value.
struct SchedulingFiles {
    std::function<int(const std::string& path, std::string* text)> read;
    std::function<int(const std::string& path, const std::string& text)> write;
    std::function<int(const std::string& path)> makeDir;
    std::function<int(const std::string& path)> removeDir;
};

// The process's own circumstances, which no file holds.
struct SchedulingFacts {
    int pid = 0;
    int cpu = 0;                        // the processor it watches
    bool sessionLeader = false;         // its session's autogroup is its own
    bool canStartSession = false;       // no terminal would be lost by setsid()
    std::string programName;            // for the advice on how to start it
    std::string groupName;              // a top-level group of its own, if made
    std::function<int()> startSession;  // setsid(): 0 or errno
    // Asks the session's service manager for an idle scope of this name
    // holding the process: 0 or errno (none there, refused).
    std::function<int(const std::string& unit)> startIdleScope;
    std::function<void()> pause;  // a short wait while the manager moves it
};

// How it ended up, and what to undo at exit.
struct IdleGroupChoice {
    std::string how;         // one phrase: where it now is
    std::string warning;     // one line for standard error, or empty
    std::string madeGroup;   // a group it made and joined: removed at exit
    std::string cameFrom;    // the group it left for it: rejoined at exit
    std::string idledGroup;  // a group of its own it made idle
    std::string idledWas;    // that group's cpu.idle before
};

IdleGroupChoice keepToIdleTime(const SchedulingFiles& files, const SchedulingFacts& facts);

// Puts back what keepToIdleTime() changed that would outlive the process.
void leaveIdleGroup(const SchedulingFiles& files, int pid, const IdleGroupChoice& choice);

}  // namespace plat
