// The loop that never waits is the gauge's sensor: in the idle class it runs
// only when nothing else wants the processor, and pinned to one processor
// its pass rate is that processor's idle share. The idle class holds only
// within a scheduling group, so the process also moves to, or makes, a
// group that is idle among the others (platform/core/idle_group.h).
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/idle_group.h"
#include "platform/core/internal.h"
#include "platform/core/program_module.h"
#include "platform/desktop/desktop_service_manager.h"
#include "platform/desktop/desktop_state.h"

namespace plat {
namespace desk {

namespace {

int readAll(const std::string& path, std::string* text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = readWholeFile(fd, text) ? 0 : errno;
    ::close(fd);
    return error;
}

// Control files take one write whole; their refusal comes from write().
int writeAll(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    ssize_t n;
    do n = ::write(fd, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    const int error = n < 0 ? errno : (static_cast<size_t>(n) == text.size() ? 0 : EIO);
    ::close(fd);
    return error;
}

const SchedulingFiles& systemFiles() {
    static const SchedulingFiles files{
        readAll,
        writeAll,
        [](const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0 ? 0 : errno; },
        [](const std::string& path) { return ::rmdir(path.c_str()) == 0 ? 0 : errno; },
    };
    return files;
}

bool hasControllingTerminal() {
    const int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

IdleGroupChoice chosenGroup;

}  // namespace

std::string enterIdleScheduling(std::string* groupWarning) {
    std::string problems;
    sched_param param{};
    param.sched_priority = 0;
    if (sched_setscheduler(0, SCHED_IDLE, &param) != 0)
        problems += std::string("idle scheduling class: ") + std::strerror(errno);

    int watched = sched_getcpu();
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) {
        if (!problems.empty()) problems += "; ";
        problems += std::string("processor mask: ") + std::strerror(errno);
    } else {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &mask)) continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            if (sched_setaffinity(0, sizeof one, &one) != 0) {
                if (!problems.empty()) problems += "; ";
                problems += std::string("processor pinning: ") + std::strerror(errno);
            } else {
                watched = cpu;
            }
            break;
        }
    }

    SchedulingFacts facts;
    facts.pid = static_cast<int>(getpid());
    facts.cpu = watched;
    facts.sessionLeader = getsid(0) == getpid();
    facts.canStartSession = getpgrp() != getpid() && !hasControllingTerminal();
    facts.programName = programName();
    facts.groupName = programName("-idle");
    facts.startSession = [] { return setsid() < 0 ? errno : 0; };
    facts.startIdleScope = [](const std::string& unit) {
        std::string error;
        return startIdleScope(static_cast<int>(getpid()), unit, &error);
    };
    facts.pause = [] {
        const timespec step{0, 20 * 1000 * 1000};
        nanosleep(&step, nullptr);
    };
    chosenGroup = keepToIdleTime(systemFiles(), facts);
    if (groupWarning) *groupWarning = chosenGroup.warning;
    if (std::getenv("WEXA_PASS_REPORT"))
        std::fprintf(stderr, "wexa-group %s\n", chosenGroup.how.c_str());
    return problems;
}

void leaveIdleScheduling() {
    leaveIdleGroup(systemFiles(), static_cast<int>(getpid()), chosenGroup);
    chosenGroup = IdleGroupChoice();
}

}  // namespace desk
}  // namespace plat
