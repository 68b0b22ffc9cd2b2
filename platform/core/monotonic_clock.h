// Milliseconds of the monotonic clock, the one time base of the platform
// (the headless backend stands a test clock in its place).
#pragma once

#include <time.h>

#include <cstdint>

namespace plat {

inline uint64_t msOf(const timespec& ts) {
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// Nanoseconds of any of the kernel's clocks.
inline uint64_t clockNs(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000 + static_cast<uint64_t>(ts.tv_nsec);
}

inline uint64_t monotonicNs() { return clockNs(CLOCK_MONOTONIC); }

inline uint64_t monotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return msOf(ts);
}

// Read without a system call (a few milliseconds coarse), so a pass of the
// main loop can afford it.
inline uint64_t coarseMonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return msOf(ts);
}

}  // namespace plat
