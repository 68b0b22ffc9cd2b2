// The bare loop the gauge's main loop is measured against: one increment
// and one sched_yield a pass, in the idle class on one processor, as the
// gauge runs. Prints the passes per second; with "each", the passes of
// every whole second first, a line each, to show how steady the processor
// itself is.
//
//   loop_rate_bare SECONDS CPU [each]
#include <sched.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_clock.h"

namespace {

volatile sig_atomic_t g_done = 0;

void onAlarm(int) { g_done = 1; }

double seconds() { return nanos(CLOCK_MONOTONIC) / 1e9; }

}  // namespace

int main(int argc, char** argv) {
    const bool each = argc == 4 && std::string(argv[3]) == "each";
    if (argc != 3 && !each) {
        std::fprintf(stderr, "usage: %s SECONDS CPU [each]\n", argv[0]);
        return 2;
    }
    const double duration = std::atof(argv[1]);
    const int cpu = std::atoi(argv[2]);

    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) std::perror("sched_setaffinity");
    sched_param param{};
    if (sched_setscheduler(0, SCHED_IDLE, &param) != 0) std::perror("sched_setscheduler");

    struct sigaction action {};
    action.sa_handler = onAlarm;
    sigaction(SIGALRM, &action, nullptr);
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(duration);
    timer.it_value.tv_usec =
        static_cast<suseconds_t>((duration - static_cast<time_t>(duration)) * 1e6);

    volatile uint32_t count = 0;
    const double start = seconds();
    setitimer(ITIMER_REAL, &timer, nullptr);
    double next = start + 1.0;
    uint32_t atLast = 0;
    while (!g_done) {
        count = count + 1;
        sched_yield();
        // A clock reading every 1024 passes costs the count nothing much.
        if (each && (count & 1023) == 0 && seconds() >= next) {
            std::printf("%u\n", count - atLast);
            atLast = count;
            next += 1.0;
        }
    }
    const double elapsed = seconds() - start;
    std::printf("%.0f\n", count / elapsed);
    return 0;
}
