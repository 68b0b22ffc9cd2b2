// An empty message check lasts until the program has been given one more
// fixed quantum of time, so that a pass of the main loop costs time, not
// work: the pass rate then follows the time the program is given, however
// fast the processor runs in that time.
//
// The time given is the thread's processor-time clock, the kernel's own
// account of it: it stops while another task runs, so an interruption of any
// length costs the count exactly its length, wherever it falls. The kernel
// charges an interrupt, and a host's exit it does not see, to the task it
// interrupts: a stop of the monotonic clock in the check in which no other
// task ran and the processor-time clock ran on for longer than
// kChargedStopNs is taken off the time given. The boundaries are multiples
// of the quantum on that given time, and a check ends at the first one it
// reaches: time given counts up to the next boundary the loop gets to spin
// to. A pass's own work that outlasts a quantum, or a stop in which the
// kernel charged the program more than a quantum for switching it in and
// out without letting it run (a load whose gaps are shorter than a switch),
// costs the quanta it spans: no idle task could have used them.
#pragma once

#include <cstdint>

namespace plat {

// The desktop loop's quantum. Longer than nearly every pass that is not a
// dispatched message: with two dialogs of each kind open and the pointer
// moving over them, a check that read the display took 99 us of processor
// time at the 99.9th percentile and 119 us at most in another run, on a
// processor whose speed swung to 0.74 of its best (bench/pass_cost.py);
// about 200 us holds one at half that speed. Not longer: the count's grain
// is one quantum a second. Not a divisor of the periods loads keep (1, 4,
// 10 and 20 ms, 60 Hz), so that the passes never keep step with a load,
// whatever clock they are counted on.
constexpr uint64_t kPassQuantumNs = 206827;

// Two readings of the monotonic clock further apart than this: the loop
// stopped in between (a spin's readings are tens of nanoseconds apart, and
// a switch to another task and back costs several microseconds). One it
// misses still costs its length: the next check starts from the
// processor-time clock.
constexpr uint64_t kStopNs = 1000;

// A stop charged to the program for longer than this, with no other task
// in it, was not the loop's: an interrupt's long work or the host's.
// Shorter ones are left charged, as the kernel charges them to every task:
// at idle on a virtual machine the host's and the timer's exits are 2 to
// 20 us, about 1,300 a second.
constexpr uint64_t kChargedStopNs = 50000;

// The first boundary strictly after nowNs.
constexpr uint64_t quantumEnd(uint64_t nowNs, uint64_t quantumNs) {
    return (nowNs / quantumNs + 1) * quantumNs;
}

// What the check keeps from one pass to the next.
struct GivenTime {
    uint64_t takenNs = 0;                 // charged to the program in long stops, not given
    uint64_t endNs = 0;                   // the boundary the last check ended at
    uint64_t stops = 0, stopNs = 0;       // every stop, and its length
    uint64_t charged = 0, chargedNs = 0;  // the stops taken off
    uint64_t spanned = 0;                 // boundaries a stop passed beyond a check's end
};

// A reading of the processor-time clock (a system call) that took longer
// than this had a stop in it: the kernel switches the program out on the way
// back from a call, after the clock was read.
constexpr uint64_t kSlowReadNs = 5 * kStopNs;

// The processor's spin-wait hint between two readings of the clock: on a
// core shared with a sibling hardware thread, it hands the sibling the issue
// slots a bare loop would take.
inline void spinWaitHint() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// Spins (never sleeps, never blocks) until the time given reaches the next
// boundary, and returns the time given then. monoNs reads the monotonic
// clock and cpuNs the thread's processor-time clock, in nanoseconds. The
// dearer processor-time clock is read at the start and after each stop,
// between two readings of the monotonic clock, and stands for the middle of
// them; the time given in between is the monotonic clock's advance. The
// next boundary is never one a check ended at already, since that advance
// may overstate what the processor-time clock then reads (a stop too short
// to see).
template <typename Mono, typename Cpu>
uint64_t spinToQuantumEnd(Mono&& monoNs, Cpu&& cpuNs, GivenTime& t, uint64_t quantumNs) {
    uint64_t cpu = 0, at = 0, last = 0;
    // Reads the processor-time clock after a reading of the monotonic one:
    // its moment, and the last reading of the spin; a slow one stands at its
    // start, so the spin sees the stop in it at its next reading.
    auto readCpu = [&](uint64_t before) {
        cpu = cpuNs();
        const uint64_t after = monoNs();
        const bool slow = after - before > kSlowReadNs;
        at = slow ? before : before + (after - before) / 2;
        last = slow ? before : after;
    };
    readCpu(monoNs());
    uint64_t given = cpu - t.takenNs;
    uint64_t end = quantumEnd(given, quantumNs);
    if (end <= t.endNs) end = t.endNs + quantumNs;
    for (;;) {
        const uint64_t now = monoNs();
        if (now - last > kStopNs) {
            const uint64_t stopNs = now - last, cpuBefore = cpu, ranBefore = last - at;
            readCpu(now);
            // The processor time beyond what the loop ran on either side of the stop.
            const uint64_t ran = ranBefore + (at - now);
            const uint64_t charged = cpu - cpuBefore > ran ? cpu - cpuBefore - ran : 0;
            ++t.stops;
            t.stopNs += stopNs;
            if (charged > kChargedStopNs && charged + kStopNs >= stopNs) {
                t.takenNs += charged;
                ++t.charged;
                t.chargedNs += charged;
            }
            given = cpu - t.takenNs + (last - at);
        } else {
            last = now;
            given = cpu - t.takenNs + (now - at);
        }
        if (given >= end) {
            t.spanned += (given - end) / quantumNs;
            t.endNs = end;
            return given;
        }
        spinWaitHint();
    }
}

}  // namespace plat
