// An empty message check lasts until the program has been given one more
// fixed quantum of time, so that a pass of the main loop costs time, not
// work: the pass rate then follows the time the program is given, however
// fast the processor runs in that time.
//
// The time given is the thread's processor-time clock, the kernel's own
// account of it: it stops while another task runs, so an interruption of any
// length costs the count exactly its length, wherever it falls. The kernel
// charges an interrupt, and a host's exit it does not see, to the task it
// interrupts; a stop of the monotonic clock in the spin through which the
// processor-time clock ran on is such a stretch, and one longer than
// kChargedStopNs is taken off the time given. The boundaries are multiples
// of the quantum on that given time, so a pass's own work is counted as
// given, and only a pass that outlasts a quantum loses one.
#pragma once

#include <cstdint>

namespace plat {

// The desktop loop's quantum. Longer than the dearest pass that is not a
// dispatched message: with two dialogs of each kind open and the pointer
// moving over them, a check that read the display took at most 119 us of
// processor time, on a processor whose speed swung to 0.74 of its best
// (bench/pass_cost.py); about 200 us holds one at half that speed. Not
// longer: the count's grain is one quantum a second. Not a divisor of the
// periods loads keep (1, 4, 10 and 20 ms, 60 Hz), so that the passes never
// keep step with a load, whatever clock they are counted on.
constexpr uint64_t kPassQuantumNs = 206827;

// Two readings of the monotonic clock further apart than this: the loop
// stopped in between (a spin's readings are tens of nanoseconds apart, and
// a switch to another task and back costs several microseconds). One it
// misses still costs its length: the next pass starts from the
// processor-time clock.
constexpr uint64_t kStopNs = 1000;

// A stop charged to the program for longer than this was not the loop's:
// an interrupt's long work or the host's. Shorter ones are left charged, as
// the kernel charges them to every task: at idle on a virtual machine the
// host's and the timer's exits are 2 to 20 us, about 1,300 a second, and the
// program's own part of a switch to another task 5 to 10 us.
constexpr uint64_t kChargedStopNs = 50000;

// The first boundary strictly after nowNs.
constexpr uint64_t quantumEnd(uint64_t nowNs, uint64_t quantumNs) {
    return (nowNs / quantumNs + 1) * quantumNs;
}

// What the spin keeps from one pass to the next.
struct GivenTime {
    uint64_t takenNs = 0;   // charged to the program in long stops, not given
    uint64_t endNs = 0;     // the boundary the last pass ended at
    uint64_t stops = 0, stopNs = 0;        // every stop, and its length
    uint64_t charged = 0, chargedNs = 0;   // the stops taken off
};

// Spins (never sleeps, never blocks) until the time given reaches the next
// boundary, and returns the time given then. monoNs reads the monotonic
// clock and cpuNs the thread's processor-time clock, in nanoseconds. The
// dearer processor-time clock is read at the start and after each stop,
// between two readings of the monotonic clock, and stands for the middle of
// them; the time given in between is the monotonic clock's advance. The
// next boundary is never one a pass ended at already, since that advance
// may overstate what the processor-time clock then reads (a stop too short
// to see).
template <typename Mono, typename Cpu>
uint64_t spinToQuantumEnd(Mono&& monoNs, Cpu&& cpuNs, GivenTime& t, uint64_t quantumNs) {
    uint64_t before = monoNs();
    uint64_t cpu = cpuNs();
    uint64_t last = monoNs();
    uint64_t at = before + (last - before) / 2;   // the processor-time reading's moment
    uint64_t given = cpu - t.takenNs;
    uint64_t end = quantumEnd(given, quantumNs);
    if (end <= t.endNs) end = t.endNs + quantumNs;
    for (;;) {
        const uint64_t now = monoNs();
        if (now - last > kStopNs) {
            const uint64_t c = cpuNs();
            const uint64_t after = monoNs();
            const uint64_t cAt = now + (after - now) / 2;
            // The processor time beyond what the loop ran on either side of the stop.
            const uint64_t ran = (last - at) + (cAt - now);
            const uint64_t charged = c - cpu > ran ? c - cpu - ran : 0;
            ++t.stops;
            t.stopNs += now - last;
            if (charged > kChargedStopNs) {
                t.takenNs += charged;
                ++t.charged;
                t.chargedNs += charged;
            }
            cpu = c;
            at = cAt;
            last = after;
            given = cpu - t.takenNs + (after - at);
        } else {
            last = now;
            given = cpu - t.takenNs + (now - at);
        }
        if (given >= end) {
            t.endNs = end;
            return given;
        }
    }
}

}  // namespace plat
