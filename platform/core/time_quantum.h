// An empty message check lasts until the next boundary of a fixed time
// quantum, so that a pass of the main loop costs time, not work: the pass
// rate then follows the time the program is given, however fast the
// processor runs in that time. The boundaries are multiples of the quantum
// on the clock, not counted from the start of the pass, so time lost to
// preemption or an interrupt costs at most one quantum and is never counted
// as passes.
#pragma once

#include <cstdint>

namespace plat {

// The first boundary strictly after nowNs.
constexpr uint64_t quantumEnd(uint64_t nowNs, uint64_t quantumNs) {
    return (nowNs / quantumNs + 1) * quantumNs;
}

// Spins (never sleeps, never blocks) until nowNs() reaches the boundary
// after its first reading; returns the last reading. clock is any callable
// giving nanoseconds of a monotonic clock.
template <typename Clock>
uint64_t spinToQuantumEnd(Clock&& nowNs, uint64_t quantumNs) {
    const uint64_t end = quantumEnd(nowNs(), quantumNs);
    for (;;) {
        const uint64_t now = nowNs();
        if (now >= end) return now;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();   // spares an SMT sibling the spin
#endif
    }
}

}  // namespace plat
