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
// after its first reading, and returns the last reading. A boundary that
// passed while the program was away (preempted: a gap of more than half a
// quantum between two readings) is not its own, so the pass then runs on to
// the next one; the quanta others took are not counted, and the part of one
// that the program had before going away is made up, on average, by the
// part it gets after coming back. Shorter gaps
// are the loop's own: the kernel's tick falls on a boundary (its period is a
// multiple of the quantum), and with an eighth of a quantum as the threshold
// the idle loop lost 1 to 5 % of its quanta. clock is any callable giving
// nanoseconds of a monotonic clock.
template <typename Clock>
uint64_t spinToQuantumEnd(Clock&& nowNs, uint64_t quantumNs) {
    uint64_t last = nowNs();
    uint64_t end = quantumEnd(last, quantumNs);
    const uint64_t away = quantumNs / 2;
    for (;;) {
        const uint64_t now = nowNs();
        if (now - last > away) {
            end = quantumEnd(now, quantumNs);
        } else if (now >= end) {
            return now;
        }
        last = now;
    }
}

}  // namespace plat
