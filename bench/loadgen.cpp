// The benchmarks' load: busy and asleep in short periods at a given duty,
// or one fixed CPU-bound job that is timed. Runs at normal priority on the
// processor it is started on (taskset picks it).
//
//   loadgen duty PERCENT SECONDS [PERIOD_MS]   busy PERCENT of each period
//   loadgen work ROUNDS                        prints wall and CPU seconds
//   loadgen speed SECONDS                      prints each second's steps
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench_clock.h"

namespace {

void sleepUntil(int64_t monotonicNs) {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(monotonicNs / 1000000000);
    ts.tv_nsec = static_cast<long>(monotonicNs % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

// Busy time is counted in the thread's own CPU time, so that whatever else
// runs on the processor does not shorten the work of a period.
int duty(double percent, double seconds, double periodMs) {
    const int64_t period = static_cast<int64_t>(periodMs * 1e6);
    const int64_t busy = static_cast<int64_t>(period * percent / 100.0);
    const int64_t start = nanos(CLOCK_MONOTONIC);
    const int64_t end = start + static_cast<int64_t>(seconds * 1e9);
    volatile uint64_t sink = 0;
    for (int64_t next = start; next < end;) {
        const int64_t until = nanos(CLOCK_THREAD_CPUTIME_ID) + busy;
        while (nanos(CLOCK_THREAD_CPUTIME_ID) < until) sink = sink + 1;
        next += period;
        const int64_t now = nanos(CLOCK_MONOTONIC);
        // Fell behind (preempted): start the next period now rather than
        // catching up with a burst.
        if (next < now) next = now;
        if (percent < 100.0) sleepUntil(next);
    }
    return 0;
}

// A fixed amount of arithmetic that stays in the registers and the first
// cache level, so only processor time decides how long it takes.
int work(long rounds) {
    const int64_t wall0 = nanos(CLOCK_MONOTONIC), cpu0 = nanos(CLOCK_PROCESS_CPUTIME_ID);
    uint64_t x = 88172645463325252ull;
    for (long r = 0; r < rounds; ++r) {
        for (int i = 0; i < 1000000; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
        }
    }
    const int64_t wall1 = nanos(CLOCK_MONOTONIC), cpu1 = nanos(CLOCK_PROCESS_CPUTIME_ID);
    std::printf("%.6f %.6f %llu\n", (wall1 - wall0) / 1e9, (cpu1 - cpu0) / 1e9,
                static_cast<unsigned long long>(x & 0xFF));
    return 0;
}

// The same arithmetic for a time: the steps done in each whole second, a
// line each, so that swings of the processor's own speed show.
int speed(double seconds) {
    uint64_t x = 88172645463325252ull;
    const int64_t start = nanos(CLOCK_MONOTONIC);
    int64_t next = start + 1000000000;
    uint64_t steps = 0;
    for (int second = 0; second < static_cast<int>(seconds);) {
        for (int i = 0; i < 100000; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
        }
        steps += 100000;
        if (nanos(CLOCK_MONOTONIC) >= next) {
            std::printf("%llu\n", static_cast<unsigned long long>(steps));
            steps = 0;
            next += 1000000000;
            ++second;
        }
    }
    return x == 1 ? 1 : 0;   // keeps the arithmetic from being optimised away
}

int usage(const char* name) {
    std::fprintf(stderr,
                 "usage: %s duty PERCENT SECONDS [PERIOD_MS]\n       %s work ROUNDS\n"
                 "       %s speed SECONDS\n",
                 name, name, name);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "duty") == 0) {
        const double percent = std::atof(argv[2]);
        if (percent < 0 || percent > 100) return usage(argv[0]);
        return duty(percent, std::atof(argv[3]), argc >= 5 ? std::atof(argv[4]) : 10.0);
    }
    if (argc == 3 && std::strcmp(argv[1], "work") == 0) return work(std::atol(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "speed") == 0) return speed(std::atof(argv[2]));
    return usage(argv[0]);
}
