// The loop that never waits is the gauge's sensor: in the idle class it runs
// only when nothing else wants the processor, and pinned to one processor
// its pass rate is that processor's idle share.
#include <sched.h>

#include <cerrno>
#include <cstring>

#include "platform/desktop/desktop_state.h"

namespace plat {
namespace desk {

std::string enterIdleScheduling() {
    std::string problems;
    sched_param param{};
    param.sched_priority = 0;
    if (sched_setscheduler(0, SCHED_IDLE, &param) != 0)
        problems += std::string("idle scheduling class: ") + std::strerror(errno);

    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) {
        if (!problems.empty()) problems += "; ";
        return problems + "processor mask: " + std::strerror(errno);
    }
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &mask)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) {
            if (!problems.empty()) problems += "; ";
            problems += std::string("processor pinning: ") + std::strerror(errno);
        }
        break;
    }
    return problems;
}

}  // namespace desk
}  // namespace plat
