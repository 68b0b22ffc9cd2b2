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
// step from the last one; counts the readings taken.
struct ScriptedClock {
    std::vector<uint64_t> readings;
    uint64_t step = 1000;
    size_t taken = 0;
    uint64_t last = 0;
    uint64_t operator()() {
        last = taken < readings.size() ? readings[taken] : last + step;
        ++taken;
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

TEST(TimeQuantum, APassPreemptedAcrossManyBoundariesEndsAtOnce) {
    // Away for 300 quanta between two readings: the pass ends with the first
    // reading after the return, and the time away is not spun off as passes.
    ScriptedClock clock{{2 * kQ + 5000, 302 * kQ + 4000}};
    EXPECT_EQ(plat::spinToQuantumEnd(clock, kQ), 302 * kQ + 4000);
    EXPECT_EQ(clock.taken, 2u);
}

// The loop as the program runs it: each pass does workNs of work, then
// spins (the clock's step is the spin's reading interval); once, at the
// first pass at or after awayAtNs, others take awayNs in the middle of the
// work. Returns the passes made until the clock reaches untilNs.
int passesUntil(uint64_t untilNs, uint64_t workNs, uint64_t awayAtNs = 0, uint64_t awayNs = 0) {
    ScriptedClock clock{{}, 100};
    int passes = 0;
    bool away = false;
    while (clock.last < untilNs) {
        ++passes;
        clock.last += workNs;
        if (awayNs && !away && clock.last >= awayAtNs) {
            clock.last += awayNs;
            away = true;
        }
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

TEST(TimeQuantum, TimeAwayCountsAsOnePass) {
    // 400 quanta taken by others in one spell, during pass 102: that pass
    // spans 401 quanta, so 1000 quanta give 600 passes, not 1000 and not 601.
    EXPECT_EQ(passesUntil(1000 * kQ, kQ / 10, 100 * kQ + kQ / 2, 400 * kQ), 600);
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
