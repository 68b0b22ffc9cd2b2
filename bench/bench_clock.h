// The benchmarks' one clock reading: any of the kernel's clocks, in
// nanoseconds.
#pragma once

#include <time.h>

#include <cstdint>

inline int64_t nanos(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
