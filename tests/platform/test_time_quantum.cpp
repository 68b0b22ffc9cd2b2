// The pacing of an empty message check: a pass ends at the next fixed
// boundary of the quantum, so passes count time given, whatever the
// processor did in it. The clock is one the test sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/time_quantum.h"

namespace {

constexpr uint64_t kQ = 20000;   // ns

// A clock that gives the readings it was handed, then keeps advancing by
// step from the last one; once, when it reaches awayAt, it jumps awayNs on
// (others had the processor). Counts the readings taken.
struct ScriptedClock {
    std::vector<uint64_t> readings;
    uint64_t step = 100;
    uint64_t awayAt = 0, awayNs = 0;
    size_t taken = 0;
    uint64_t last = 0;
    uint64_t operator()() {
        last = taken < readings.size() ? readings[taken] : last + step;
        ++taken;
        if (awayNs && last >= awayAt) {
            last += awayNs;
            awayNs = 0;
        }
        return last;
    }
};

TEST(TimeQuantum, TheEndIsTheFirstBoundaryStrictlyAfterTheReading) {
    struct Case {
        uint64_t now, end;
    } cases[] = {
        {0, kQ},                     // the clock's own start
        {1, kQ},
        {kQ / 2, kQ},                // mid-quantum
        {kQ - 1, kQ},
        {kQ, 2 * kQ},                // on a boundary: the whole next quantum
        {7 * kQ + 3, 8 * kQ},
        {123456789012345, 123456789020000},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::quantumEnd(c.now, kQ), c.end) << "now " << c.now;
}

TEST(TimeQuantum, APassStartedMidQuantumSpinsToTheNextBoundary) {
    ScriptedClock clock{{5 * kQ + 7000, 5 * kQ + 9000, 5 * kQ + 19999, 6 * kQ}};
    EXPECT_EQ(plat::spinToQuantumEnd(clock, kQ), 6 * kQ);
    EXPECT_EQ(clock.taken, 4u);   // it does not stop short, nor read on past the boundary
}

TEST(TimeQuantum, ABoundaryPassedWhileAwayIsNotTheEnd) {
    // Preempted in the spin for 300 quanta: the pass runs on to the boundary
    // after the return, so the time away makes no pass of its own.
    ScriptedClock clock{{2 * kQ + 5000, 2 * kQ + 5100, 302 * kQ + 4000, 302 * kQ + 19999, 303 * kQ}};
    EXPECT_EQ(plat::spinToQuantumEnd(clock, kQ), 303 * kQ);
    EXPECT_EQ(clock.taken, 5u);
    // A gap of half a quantum or less is the loop's own (an interrupt).
    ScriptedClock slow{{2 * kQ + 15000, 2 * kQ + 15000 + kQ / 2}};
    EXPECT_EQ(plat::spinToQuantumEnd(slow, kQ), 2 * kQ + 15000 + kQ / 2);
}

// The loop as the program runs it: each pass does workNs of work, then
// spins (reading the clock every 100 ns); others take awayNs once, from
// awayAtNs, wherever the loop is then. Returns the passes made until the
// clock reaches untilNs.
int passesUntil(uint64_t untilNs, uint64_t workNs, uint64_t awayAtNs = 0, uint64_t awayNs = 0) {
    ScriptedClock clock;
    clock.awayAt = awayAtNs;
    clock.awayNs = awayNs;
    int passes = 0;
    while (clock.last < untilNs) {
        ++passes;
        clock.last += workNs;
        plat::spinToQuantumEnd(clock, kQ);
    }
    return passes;
}

TEST(TimeQuantum, PassesCountTheQuantaGivenWhateverAPassCosts) {
    struct Case {
        uint64_t work;
        int passes;
    } cases[] = {
        {kQ / 10, 1000},
        {kQ * 9 / 10, 1000},   // a slower processor: the same count
        {kQ * 3 / 2, 500},     // a pass dearer than the quantum loses quanta
    };
    for (const Case& c : cases) EXPECT_EQ(passesUntil(1000 * kQ, c.work), c.passes) << "work " << c.work;
}

TEST(TimeQuantum, TimeAwayIsNotCounted) {
    // 1000 quanta, of which others take 400 in one spell: 600 passes,
    // whether the spell began in a pass's work or in its spin, and not one
    // more for the pass that the spell cut short.
    struct Case {
        const char* where;
        uint64_t at;
    } cases[] = {
        {"in the work", 100 * kQ + 1000},   // the work is the first tenth of each quantum
        {"in the spin", 100 * kQ + kQ / 2},
        {"just before a boundary", 101 * kQ - 300},
    };
    for (const Case& c : cases) EXPECT_EQ(passesUntil(1000 * kQ, kQ / 10, c.at, 400 * kQ), 600) << c.where;
    // An interrupt of less than half a quantum across a boundary (the
    // kernel's tick falls on one) costs no pass.
    EXPECT_EQ(passesUntil(1000 * kQ, kQ / 10, 101 * kQ - 100, kQ / 2 - 1000), 1000);
}

// A load at normal priority that wakes every periodNs at phaseNs and runs
// busyNs: the loop's clock jumps over each of its spells. Read every 500 ns.
struct PeriodicLoadClock {
    uint64_t periodNs, busyNs, phaseNs;
    uint64_t last = 0;
    uint64_t operator()() {
        last += 500;
        const uint64_t into = (last + periodNs - phaseNs % periodNs) % periodNs;
        if (into < busyNs) last += busyNs - into;
        return last;
    }
};

TEST(TimeQuantum, APeriodicLoadReadsItsShareAtAnyPhase) {
    // Loads that wake on timers of common periods: in one second the loop
    // must count the idle time within half a point, wherever the load's
    // wake-ups fall against the boundaries. A period that is a multiple of
    // the quantum would put every wake-up at one phase, and the part of a
    // quantum lost at each would not average out.
    const uint64_t q = plat::kPassQuantumNs;
    struct Case {
        uint64_t period, busy;
    } cases[] = {
        {10000000, 2500000},   // a 10 ms timer, 25 %
        {10000000, 7500000},
        {1000000, 300000},     // 1 ms, 30 %
        {4000000, 1320000},    // the kernel's tick period, 33 %
        {16666667, 4166667},   // 60 Hz, 25 %
        {20000000, 10100000},
    };
    for (const Case& c : cases) {
        for (uint64_t phase = 0; phase < q; phase += q / 7) {
            PeriodicLoadClock clock{c.period, c.busy, phase};
            clock.last = 1000000000;
            const uint64_t until = clock.last + 1000000000;
            int passes = 0;
            while (clock.last < until) {
                ++passes;
                clock.last += 3000;   // the work of a pass
                plat::spinToQuantumEnd(clock, q);
            }
            const double quanta = 1e9 / q;
            const double idleShare = 1.0 - static_cast<double>(c.busy) / c.period;
            EXPECT_NEAR(100.0 * passes / quanta, 100.0 * idleShare, 0.5)
                << "period " << c.period << " ns, busy " << c.busy << " ns, phase " << phase << " ns";
        }
    }
}

TEST(TimeQuantum, TheFirstPassAfterStartUpEndsAtTheClocksNextBoundary) {
    // The monotonic clock is far from 0 at start-up and not on a boundary:
    // the first pass ends at the next multiple of the quantum, not one
    // quantum after the start (98765432121234).
    const uint64_t startUp = 98765432101234;
    ScriptedClock clock{{startUp, 98765432119999, 98765432120000, 98765432121234}};
    EXPECT_EQ(plat::spinToQuantumEnd(clock, kQ), 98765432120000u);
    EXPECT_EQ(clock.taken, 3u);
}

}  // namespace
