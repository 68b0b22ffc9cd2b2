// The pacing of an empty message check: a pass ends when the program has
// been given one more quantum of time, so passes count time given, whatever
// the processor did in it and wherever an interruption fell. The clocks are
// a simulated processor that the test interrupts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/time_quantum.h"

namespace {

constexpr uint64_t kUs = 1000;
constexpr uint64_t kSecond = 1000000000;
const uint64_t kQ = plat::kPassQuantumNs;

// Something that takes the processor from the loop for lengthNs from atNs
// on the monotonic clock: another task (the loop's processor-time clock
// stops), or an interrupt or the host (the kernel charges it to the loop,
// whose processor-time clock runs on).
// Costs: whether the count should lose it. A switch to another task and
// back also costs the loop switchNs of its own, charged to it. One that
// waits for a reading of the processor-time clock comes on the way back
// from that system call, after the clock was read.
struct Interruption {
    uint64_t atNs, lengthNs;
    bool charged = false;
    bool costs = true;
    uint64_t switchNs = 0;
    bool waitsForCpuReading = false;
};

// One processor: the monotonic clock and the loop's processor-time clock,
// and what interrupts the loop. Every reading costs the loop a little of its
// time (a processor-time reading is a system call, dearer), and the
// interruptions due meanwhile are taken, each once. A charged one waits
// until the loop spins on the monotonic clock: in a pass's own work, or in a
// reading of the processor-time clock, the loop cannot tell it from its own
// time (it costs only the quanta it makes the pass outlast, as any work
// does), and the spin is nearly all of a pass.
struct Processor {
    uint64_t mono = 5 * kSecond + 12345;  // far from 0, on no boundary
    uint64_t cpu = 40000000 + 678;
    uint64_t monoReadNs = 100, cpuReadNs = 1000;
    std::vector<Interruption> plan;  // in order of their start
    size_t next = 0;
    uint64_t takenNs = 0;  // the time taken from the loop that the count should lose
    int spinning = 0;      // monotonic readings in a row
    bool leavingCpuReading = false;

    // The loop runs for ns of its own time.
    void run(uint64_t ns) {
        while (next < plan.size() && plan[next].atNs < mono + ns &&
               (plan[next].waitsForCpuReading ? leavingCpuReading
                                              : spinning >= 2 || !plan[next].charged)) {
            const Interruption& i = plan[next++];
            const uint64_t before = i.atNs > mono ? i.atNs - mono : 0;
            mono += before;
            cpu += before;
            ns -= before;
            mono += i.lengthNs + i.switchNs;
            cpu += i.charged ? i.lengthNs : i.switchNs;
            if (i.costs) takenNs += i.lengthNs;
        }
        mono += ns;
        cpu += ns;
    }
    uint64_t readMono() {
        ++spinning;
        run(monoReadNs);
        return mono;
    }
    uint64_t readCpu() {
        spinning = 0;
        run(cpuReadNs / 2);
        const uint64_t reading = cpu;
        leavingCpuReading = true;
        run(cpuReadNs - cpuReadNs / 2);
        leavingCpuReading = false;
        return reading;
    }

    // A train of interruptions every periodNs from the start plus phaseNs,
    // for the given time.
    void interruptEvery(uint64_t periodNs, uint64_t lengthNs, uint64_t phaseNs, uint64_t forNs,
                        bool charged = false, bool costs = true) {
        for (uint64_t at = mono + phaseNs; at < mono + forNs; at += periodNs)
            plan.push_back({at, lengthNs, charged, costs});
    }
};

// The loop as the program runs it: each pass does workNs of its own work,
// then spins. Counts the passes made in the next forNs of the monotonic
// clock, the time they took (to the end of the last) and the time
// meanwhile taken from the loop that it should lose.
struct Count {
    int passes;
    uint64_t elapsedNs, takenNs;
};
Count passesFor(Processor& p, uint64_t forNs, uint64_t workNs = 3 * kUs, uint64_t quantumNs = kQ) {
    plat::GivenTime given;
    auto mono = [&] { return p.readMono(); };
    auto cpu = [&] { return p.readCpu(); };
    auto work = [&] {
        p.spinning = 0;
        p.run(workNs);
    };
    // A pass before the count, so that the count starts on a boundary.
    work();
    plat::spinToQuantumEnd(mono, cpu, given, quantumNs);
    const uint64_t start = p.mono, until = p.mono + forNs;
    const uint64_t taken0 = p.takenNs;
    int passes = 0;
    while (p.mono < until) {
        ++passes;
        work();
        plat::spinToQuantumEnd(mono, cpu, given, quantumNs);
    }
    return {passes, p.mono - start, p.takenNs - taken0};
}

// The quanta given in a count: the passes it should have made, give or take one.
double quantaGiven(const Count& c) { return static_cast<double>(c.elapsedNs - c.takenNs) / kQ; }

TEST(TimeQuantum, TheEndIsTheFirstBoundaryStrictlyAfterTheReading) {
    struct Case {
        uint64_t now, end;
    } cases[] = {
        {0, kQ},  // the clock's own start
        {1, kQ},
        {kQ / 2, kQ},  // mid-quantum
        {kQ - 1, kQ},
        {kQ, 2 * kQ},  // on a boundary: the whole next quantum
        {7 * kQ + 3, 8 * kQ},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::quantumEnd(c.now, kQ), c.end) << "now " << c.now;
}

TEST(TimeQuantum, APassEndsAtTheNextBoundaryOfTheTimeGiven) {
    // The processor-time clock is not on a boundary at start-up: the first
    // pass ends at its next multiple of the quantum, the next a quantum on.
    Processor p;
    plat::GivenTime given;
    auto mono = [&] { return p.readMono(); };
    auto cpu = [&] { return p.readCpu(); };
    const uint64_t first = plat::quantumEnd(p.cpu + p.cpuReadNs / 2, kQ);
    EXPECT_EQ(given.endNs, 0u);
    const uint64_t at = plat::spinToQuantumEnd(mono, cpu, given, kQ);
    EXPECT_EQ(given.endNs, first);
    EXPECT_GE(at, first);
    EXPECT_LT(at, first + p.monoReadNs + 1);  // not a reading later than it must
    plat::spinToQuantumEnd(mono, cpu, given, kQ);
    EXPECT_EQ(given.endNs, first + kQ);
}

TEST(TimeQuantum, PassesCountTheQuantaGivenWhateverAPassCosts) {
    struct Case {
        uint64_t work;
        double share;
    } cases[] = {
        {kQ / 10, 1.0},
        {kQ * 9 / 10, 1.0},  // a slower processor: the same count
        {kQ * 3 / 2, 0.5},   // a pass dearer than the quantum loses quanta
    };
    for (const Case& c : cases) {
        Processor p;
        const Count r = passesFor(p, kSecond, c.work);
        EXPECT_NEAR(r.passes, c.share * quantaGiven(r), 1.0) << "work " << c.work;
    }
}

TEST(TimeQuantum, AnInterruptionByAnotherTaskCostsItsOwnLength) {
    // Alone and in trains, from 1 us to several quanta, at phases across the
    // quantum: the count loses exactly the time others had, give or take one
    // pass in a second. The loop never sees most of a short one, so the time
    // given is taken from the processor-time clock, not from the spin.
    const uint64_t lengths[] = {1 * kUs,    2 * kUs,    5 * kUs,   10 * kUs, 20 * kUs,
                                50 * kUs,   100 * kUs,  kQ / 2,    kQ,       250 * kUs,
                                1000 * kUs, 2500 * kUs, 5 * kQ + 7};
    const double shares[] = {0.25, 0.5, 0.75};
    for (uint64_t length : lengths) {
        for (uint64_t phase = 0; phase < kQ; phase += kQ / 5) {
            {
                Processor p;
                p.plan.push_back({p.mono + kQ * 100 + phase, length, false});
                const Count r = passesFor(p, kSecond);
                EXPECT_EQ(r.takenNs, length);
                EXPECT_NEAR(r.passes, quantaGiven(r), 1.0)
                    << "one of " << length << " ns at phase " << phase;
            }
            for (double share : shares) {
                Processor p;
                const uint64_t period = static_cast<uint64_t>(length / share);
                p.interruptEvery(period, length, phase, 2 * kSecond);
                const Count r = passesFor(p, kSecond);
                EXPECT_NEAR(r.passes, quantaGiven(r), 1.0)
                    << length << " ns every " << period << " ns at phase " << phase;
                EXPECT_NEAR(static_cast<double>(r.takenNs) / kSecond, share, 0.02);
            }
        }
    }
}

TEST(TimeQuantum, AChargedStopCostsItsLengthOnlyWhenLong) {
    // An interrupt or the host, which the kernel charges to the loop: a stop
    // longer than the threshold is taken off the time given; a shorter one
    // stays charged, as the kernel charges it to every task (a timer's exit
    // on an idle machine must not read as load). Near the threshold a stop
    // is as long as the readings around it say, a few hundred nanoseconds
    // more.
    struct Case {
        uint64_t length, period;
        bool costs;
    } cases[] = {
        {3 * kUs, 800 * kUs, false},
        {20 * kUs, 800 * kUs, false},
        {plat::kChargedStopNs - 3 * kUs, 4000 * kUs, false},
        {plat::kChargedStopNs + 3 * kUs, 4000 * kUs, true},
        {200 * kUs, 800 * kUs, true},
        {2 * kQ + 5, 4 * kQ + 3, true},
        {5000 * kUs, 10000 * kUs, true},  // a host that took half the time
    };
    for (const Case& c : cases) {
        for (uint64_t phase = 0; phase < kQ; phase += kQ / 3) {
            Processor p;
            p.interruptEvery(c.period, c.length, phase, 2 * kSecond, true, c.costs);
            const Count r = passesFor(p, kSecond);
            EXPECT_EQ(r.takenNs > 0, c.costs);
            EXPECT_NEAR(r.passes, quantaGiven(r), 1.0)
                << c.length << " ns every " << c.period << " ns at phase " << phase;
        }
    }
}

TEST(TimeQuantum, AChargedStopOnTheWayBackFromReadingTheClockCostsItsLength) {
    // The host takes three quanta as the loop comes back from reading its
    // processor-time clock, after the clock was read: the loop must see the
    // stop as one, and not take the slow reading for time it spun.
    Processor p;
    for (uint64_t at = p.mono + kSecond / 4; at < p.mono + 2 * kSecond; at += kSecond / 4) {
        Interruption host{at, 3 * kQ + 11, true};
        host.waitsForCpuReading = true;
        p.plan.push_back(host);
    }
    const Count r = passesFor(p, kSecond);
    EXPECT_GE(r.takenNs, 3 * (3 * kQ));
    EXPECT_NEAR(r.passes, quantaGiven(r), 1.0);
}

TEST(TimeQuantum, AChargedStopWithAnotherTaskInItStaysCharged) {
    // Charged time beside another task's is the program's part of the
    // switches, however long: the stop is not an interrupt's or the host's.
    Processor p;
    for (uint64_t at = p.mono + 999; at < p.mono + 2 * kSecond; at += 1000 * kUs) {
        p.plan.push_back({at, 60 * kUs, true, false});
        p.plan.push_back({at + 60 * kUs, 200 * kUs, false, true});
    }
    const Count r = passesFor(p, kSecond);
    EXPECT_NEAR(static_cast<double>(r.takenNs) / kSecond, 0.2, 0.01);
    EXPECT_NEAR(r.passes, quantaGiven(r), 1.0);
}

TEST(TimeQuantum, SwitchesChargedWithoutTheLoopRunningCostTheQuantaTheySpan) {
    // Bursts whose gaps are only as long as a switch in and out: the loop is
    // charged the switches. Where it gets to read its clock between them,
    // the time charged counts, as any switch's does; where it does not run
    // at all for a spell, the spell costs the quanta it spans, though the
    // kernel charged the program a fifth of them: no idle task could have
    // used that time. Either way the rest of the second counts exactly.
    struct Case {
        const char* what;
        uint64_t gap;
        bool inCpuReading, counts;
    } cases[] = {
        {"a reading between", 100, false, true},
        {"nothing between", 0, false, false},
        {"nothing between, from a reading of the processor-time clock on", 0, true, false},
    };
    for (const Case& c : cases) {
        Processor p;
        const uint64_t from = p.mono + kSecond / 4;
        for (uint64_t at = from; at < from + 300 * kQ; at += 10 * kUs + c.gap)
            p.plan.push_back({at, 8 * kUs, false, true, 2 * kUs, c.inCpuReading && at == from});
        const Count r = passesFor(p, kSecond);
        EXPECT_NEAR(static_cast<double>(r.takenNs) / kSecond, 0.8 * 300 * kQ / kSecond, 0.01)
            << c.what;
        const double switches = 0.2 * 300 * kQ * (c.counts ? 0 : 1) / kQ;
        EXPECT_NEAR(r.passes, quantaGiven(r) - switches, 1.5) << c.what;
    }
}

TEST(TimeQuantum, OthersAndChargedStopsTogether) {
    // A timer load: its interrupt, charged to the loop, then the task it
    // wakes, every 50 us; and once a host that takes three quanta. The
    // task's time and the host's spell are lost; the interrupts are not.
    Processor p;
    const uint64_t hostAt = p.mono + kSecond / 3;
    bool hostTook = false;
    for (uint64_t at = p.mono + 777; at < p.mono + 2 * kSecond; at += 50 * kUs) {
        if (!hostTook && at >= hostAt) {
            p.plan.push_back({hostAt, 3 * kQ, true, true});
            at += 3 * kQ;
            hostTook = true;
        }
        p.plan.push_back({at, 2 * kUs, true, false});
        p.plan.push_back({at + 2 * kUs, 8 * kUs, false, true});
    }
    const Count r = passesFor(p, kSecond);
    EXPECT_NEAR(static_cast<double>(r.takenNs) / kSecond, 0.16 + 3.0 * kQ / kSecond, 0.01);
    EXPECT_NEAR(r.passes, quantaGiven(r), 1.0);
}

// A load at normal priority that wakes every periodNs at phaseNs and runs
// busyNs: the loop's clocks jump over each of its spells.
TEST(TimeQuantum, APeriodicLoadReadsItsShareAtAnyPhase) {
    // Loads that wake on timers of common periods: in one second the loop
    // must count the idle time within half a point, wherever the load's
    // wake-ups fall against the boundaries.
    struct Case {
        uint64_t period, busy;
    } cases[] = {
        {10000000, 2500000},                      // a 10 ms timer, 25 %
        {10000000, 7500000},  {1000000, 300000},  // 1 ms, 30 %
        {4000000, 1320000},                       // the kernel's tick period, 33 %
        {16666667, 4166667},                      // 60 Hz, 25 %
        {20000000, 10100000}, {200000, 50000},    // a period close to the quantum, 25 %
        {kQ, kQ / 4},                             // the quantum itself
    };
    for (const Case& c : cases) {
        for (uint64_t phase = 0; phase < kQ; phase += kQ / 7) {
            Processor p;
            p.interruptEvery(c.period, c.busy, phase, 2 * kSecond);
            const Count r = passesFor(p, kSecond);
            const double idleShare = 1.0 - static_cast<double>(c.busy) / c.period;
            EXPECT_NEAR(100.0 * r.passes * kQ / kSecond, 100.0 * idleShare, 0.5)
                << "period " << c.period << " ns, busy " << c.busy << " ns, phase " << phase
                << " ns";
        }
    }
}

TEST(TimeQuantum, TheSpinReadsTheDearClockOnlyAtItsStartAndAfterAStop) {
    Processor p;
    int cpuReads = 0;
    plat::GivenTime given;
    auto mono = [&] { return p.readMono(); };
    auto cpu = [&] {
        ++cpuReads;
        return p.readCpu();
    };
    plat::spinToQuantumEnd(mono, cpu, given, kQ);
    EXPECT_EQ(cpuReads, 1);
    EXPECT_EQ(given.stops, 0u);
    p.plan.push_back({p.mono + kQ / 4, 40 * kUs, false});
    p.plan.push_back({p.mono + kQ / 2, 60 * kUs, true});
    cpuReads = 0;
    plat::spinToQuantumEnd(mono, cpu, given, kQ);
    EXPECT_EQ(cpuReads, 3);
    EXPECT_EQ(given.stops, 2u);
    EXPECT_EQ(given.stopNs, 100 * kUs + 2 * p.monoReadNs);
    EXPECT_EQ(given.charged, 1u);
    EXPECT_NEAR(static_cast<double>(given.chargedNs), 60.0 * kUs, 1.0 * kUs);
}

}  // namespace
