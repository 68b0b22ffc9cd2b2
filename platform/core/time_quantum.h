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

// The desktop loop's quantum. Longer than the dearest pass that is not a
// dispatched message: with two dialogs of each kind open and the pointer
// moving over them, a check that read the display took at most 119 us of
// processor time, on a processor whose speed swung to 0.74 of its best
// (bench/pass_cost.py); about 200 us holds one at half that speed. Not
// longer: an interruption costs up to one quantum, and the count's grain is
// one quantum a second. Not a divisor of the periods loads keep (1, 4, 10
// and 20 ms, 60 Hz): a load that wakes in step with the boundaries loses
// the same part of a quantum at every interruption instead of a part that
// averages out; at 200 us a load waking every 10 ms read 1.1 points low or
// 0.9 high, by its phase.
constexpr uint64_t kPassQuantumNs = 206827;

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
// part it gets after coming back. Shorter gaps are the loop's own (the
// kernel's tick): with an eighth of a quantum as the threshold the idle
// loop lost 1 to 5 % of its quanta. clock is any callable giving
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
