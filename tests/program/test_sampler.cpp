// The sampler: elapsed-time rounding and catch-up, the rate and the peak,
// the rows it stores, and the low-resource warning with its re-entrancy.
#include <vector>

#include "program_harness.h"
#include "resources/resource_ids.h"

namespace {

// Drives TakeSample with the clock, idle count, peak and free resources set by hand, then checks
// what it leaves in the sampler's globals. A tick turns the idle passes into a rate per second,
// scales it against the peak to a value from 0 to 200, and stores that in the History ring at
// HistoryHead with its pixel row. Direct calls come after ResetHistory and RescaleHistory, so that
// the nodes and the row scale are known. The later tests turn to the low-resource box, whose own
// loop lets further ticks run.
class Sampler : public ::testing::Test {
protected:
    void SetUp() override { harness::StartClean(); }
};

// At height 200 the scale is 1.0, so a row is its value truncated.
TEST_F(Sampler, CatchUpRoundingRateAndPeak) {
    // Take 9 s at interval 5: 2700 passes / 9 s is a rate of 300, and 300 / 1000 * 200 gives the
    // value 60. The whole part of 9 / 5 leaves one sample to push.
    struct Case {
        const char* what;
        int16_t interval, sampleSize;
        int32_t lastSeconds;
        uint16_t lastMs;
        uint64_t nowMs;
        // The idle passes are divided by the elapsed time in whole seconds, rounded to the nearest
        // and at least 1, so a tick after 0.4 s does not divide by zero.
        uint32_t idle, peakBefore;
        // With the clock 10 s back, -10000 ms plus 500 for rounding is 4294957796 in unsigned 32
        // bits; / 1000 is 4294957, whose low 16 bits are 35117. SampleSize -1 reads as 65535 and
        // lets that through, while 60 cuts it to 60.
        unsigned pushed;  // samples pushed
        float value;
        // The peak is raised before the value is worked out: 3000 passes in 2 s is 1500, above
        // 1000, so the sample is 1500 / 1500 * 200 = 200 and not 300.
        uint32_t peakAfter;
    } cases[] = {
        {"0.4 s counts as 1 s", 1, 60, 10, 0, 10400, 300, 1000, 1, 60.0f, 1000},
        {"1.5 s rounds up to 2", 1, 60, 10, 0, 11500, 600, 1000, 2, 60.0f, 1000},
        {"1.49 s rounds down to 1", 1, 60, 10, 0, 11490, 300, 1000, 1, 60.0f, 1000},
        {"milliseconds borrow from the seconds", 1, 60, 10, 990, 12000, 300, 1000, 1, 60.0f, 1000},
        {"7 s at interval 1", 1, 60, 10, 0, 17000, 2100, 1000, 7, 60.0f, 1000},
        {"9 s at interval 5", 5, 60, 10, 0, 19000, 2700, 1000, 1, 60.0f, 1000},
        {"4 s at interval 5 still pushes one", 5, 60, 10, 0, 14000, 1200, 1000, 1, 60.0f, 1000},
        {"200 s capped at SampleSize", 1, 60, 10, 0, 210000, 60000, 1000, 60, 60.0f, 1000},
        {"SampleSize 0 pushes nothing but raises the peak", 1, 0, 10, 0, 17000, 14000, 1000, 0,
         0.0f, 2000},
        {"interval 0 is taken as 1", 0, 60, 10, 0, 17000, 2100, 1000, 7, 60.0f, 1000},
        {"interval read as unsigned 16 bits", -1, 60, 10, 0, 17000, 2100, 1000, 1, 60.0f, 1000},
        {"SampleSize read as unsigned 16 bits", 1, -1, 10, 0, 17000, 2100, 1000, 7, 60.0f, 1000},
        {"only the low 16 bits of n", 1, 60, 0, 0, 65539000, 0, 1000, 3, 0.0f, 1000},
        {"low 16 bits 0 still push one", 1, 60, 0, 0, 65536000, 0, 1000, 1, 0.0f, 1000},
        {"an earlier clock gives SampleSize busy samples", 1, 60, 100, 0, 90000, 5000, 1000, 60,
         0.0f, 1000},
        {"the same, uncapped: n is 35117 round the ring", 1, -1, 100, 0, 90000, 5000, 1000, 35117,
         0.0f, 1000},
        {"a rate above the peak is fully idle", 1, 60, 10, 0, 12000, 3000, 1000, 2, 200.0f, 1500},
        {"the rate rounds down", 1, 60, 10, 0, 12000, 1001, 1000, 2, 100.0f, 1000},
        {"first tick: rate 5 raises the peak from 1", 1, 60, 10, 0, 11000, 5, 1, 1, 200.0f, 5},
        {"first tick: rate 1 keeps the peak at 1", 1, 60, 10, 0, 11000, 1, 1, 1, 200.0f, 1},
        {"no passes at all is full load", 1, 60, 10, 0, 11000, 0, 1, 1, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::StartClean();
        HWND w = harness::PlainWindow(40, 200);
        ResetHistory();
        RescaleHistory(w);
        SetSampleInterval(c.interval, FALSE);
        SetSampleSize(c.sampleSize);
        LastSampleTime = RtTime{c.lastSeconds, c.lastMs};
        plat_test::SetClockMs(c.nowMs);
        IdleCount = c.idle;
        PeakRate = c.peakBefore;

        TakeSample(w);

        EXPECT_EQ(HistoryHead, c.pushed % HISTORY_NODES);
        for (unsigned i = 0; i < HISTORY_NODES; ++i) {
            // The head moves on before a node is written, so the first sample lands in node 1 and
            // node 0 is filled only once the ring has gone round. Untouched nodes keep the fully
            // idle 200 they have after the reset.
            const bool written = c.pushed >= HISTORY_NODES || (i >= 1 && i <= c.pushed);
            ASSERT_EQ(History[i].value, written ? c.value : 200.0f) << "node " << i;
            ASSERT_EQ(History[i].y, static_cast<int16_t>(written ? c.value : 200.0f))
                << "node " << i;
        }
        EXPECT_EQ(PeakRate, c.peakAfter);
        // A tick uses up the count; passes left in it would be counted again in the next rate.
        EXPECT_EQ(IdleCount, 0u);
        EXPECT_EQ(LastSampleTime.seconds, static_cast<int32_t>(c.nowMs / 1000));
    }
}

// At height 75 the row is value * 0.375, truncated. For 1/3 the tick's unrounded quotient gives
// 25, but the stored float 66.666664 gives 24.999999, so a rescale gives 24. For 931/1425 the
// stored float lies just above the true quotient and the rescale goes up from 48 to 49.
TEST_F(Sampler, RowsComeFromTheExtendedQuotientAndRescaleFromTheStoredFloat) {
    struct Case {
        int height;
        uint32_t rate, peak;
        float value;
        int16_t tickRow, rescaledRow;
    } cases[] = {
        {75, 1, 3, 66.66666412353516f, 25, 24},
        {75, 931, 1425, 130.66667175292969f, 48, 49},
        {75, 10, 10, 200.0f, 75, 75},
        {33, 5, 5, 200.0f, 32, 32},
        {60, 7, 7, 200.0f, 59, 59},
        {60, 0, 9, 0.0f, 0, 0},
        {0, 1, 3, 66.66666412353516f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.rate << "/" << c.peak);
        harness::StartClean();
        HWND w = harness::PlainWindow(40, c.height);
        ResetHistory();
        RescaleHistory(w);
        PeakRate = c.peak;
        IdleCount = c.rate;
        // Exactly one second passes, so IdleCount is itself the rate and one node is pushed.
        LastSampleTime = RtTime{10, 0};
        plat_test::SetClockMs(11000);

        TakeSample(w);
        EXPECT_EQ(History[HistoryHead].value, c.value);
        EXPECT_EQ(History[HistoryHead].y, c.tickRow);

        // The height has not changed; a different row here comes from the rounding of the stored
        // value alone.
        RescaleHistory(w);
        EXPECT_EQ(History[HistoryHead].y, c.rescaledRow);
    }
}

TEST_F(Sampler, WarnsAtOrBelowTheThreshold) {
    struct Case {
        unsigned freePercent;
        int16_t threshold;
        bool warns;
    } cases[] = {
        {15, 15, true}, {16, 15, false}, {14, 15, true}, {0, 15, true},
        {50, 50, true}, {51, 50, false}, {90, -1, true},  // the threshold compares unsigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.freePercent << " vs " << c.threshold);
        harness::StartClean();
        HWND w = harness::PlainWindow(40, 75);
        ResetHistory();
        RescaleHistory(w);
        SetFSRLowWarn(c.threshold);
        // The other two figures stay at 90, above the thresholds of 15 and 50, so the first one
        // decides those cases. Threshold -1 reads as 65535, which no percentage exceeds.
        plat_test::SetFreeResources(c.freePercent, 90, 90);

        TakeSample(w);

        ASSERT_EQ(plat_test::MessageBoxes().size(), c.warns ? 1u : 0u);
        EXPECT_EQ(FsrWarned, c.warns ? 1 : 0);
        if (c.warns) {
            const plat_test::MessageBoxRecord& box = plat_test::MessageBoxes()[0];
            EXPECT_EQ(box.owner, w);
            EXPECT_EQ(box.text, "FSR below selected Threshold");
            EXPECT_EQ(box.caption, "WEXA");
            EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK));
            // 0x30 is the value of MB_ICONEXCLAMATION, so the beep is of the same kind as the
            // box's icon.
            EXPECT_EQ(plat_test::Beeps(), std::vector<UINT>{0x30});
        } else {
            EXPECT_TRUE(plat_test::Beeps().empty());
        }
    }
}

TEST_F(Sampler, WarnsOnceWhileLowAndAgainAfterARise) {
    HWND w = harness::PlainWindow(40, 75);
    ResetHistory();
    RescaleHistory(w);
    // The first 15 opens a box, and 10 and 12 stay silent because the warning has been given. 16
    // and 40 are above the threshold and arm it again, so the second 15 opens another box and 5
    // does not.
    const unsigned sequence[] = {15, 10, 12, 16, 40, 15, 5};
    const size_t boxesAfter[] = {1, 1, 1, 1, 1, 2, 2};
    for (size_t i = 0; i < sizeof sequence / sizeof sequence[0]; ++i) {
        plat_test::SetFreeResources(sequence[i], 90, 90);
        plat_test::AdvanceClockMs(1000);
        TakeSample(w);
        EXPECT_EQ(plat_test::MessageBoxes().size(), boxesAfter[i]) << "tick " << i;
        EXPECT_EQ(plat_test::Beeps().size(), boxesAfter[i]) << "tick " << i;
    }
}

// The box's own loop dispatches the main window's ticks, so the sampler
// runs inside itself while the box is open.
TEST_F(Sampler, TicksInsideTheOpenWarningBox) {
    HWND main = harness::StartMainWindow();
    HWND firstBox = 0;
    int step = 0;
    uint8_t headAtOpen = 0;
    // The hook runs repeatedly from the open box's loop. A step changes the clock or the
    // resources, the loop then dispatches the tick, and the next step checks what that tick did.
    plat_test::SetModalHook([&](HWND box) {
        if (!firstBox) {
            firstBox = box;
            headAtOpen = HistoryHead;
            // Set before the box, the beep before it too.
            EXPECT_EQ(FsrWarned, 1);
            EXPECT_EQ(plat_test::Beeps().size(), 1u);
        }
        if (box != firstBox) {  // the second warning, opened by a nested tick
            // The nested tick stays inside its own box until this closes it; the outer box's steps
            // go on after that.
            plat_test::DismissMessageBox(box);
            return;
        }
        switch (++step) {
        case 1:  // still low: a nested tick shows no second box
            plat_test::AdvanceClockMs(1000);
            break;
        case 2:
            EXPECT_EQ(plat_test::MessageBoxes().size(), 1u);
            EXPECT_EQ(HistoryHead, static_cast<uint8_t>(headAtOpen + 1));
            // No idle passes while the box is open: full load.
            EXPECT_EQ(History[HistoryHead].value, 0.0f);
            plat_test::SetFreeResources(40, 90, 90);
            plat_test::AdvanceClockMs(1000);
            break;
        case 3:  // a nested tick above the threshold cleared the flag
            EXPECT_EQ(FsrWarned, 0);
            EXPECT_EQ(plat_test::MessageBoxes().size(), 1u);
            plat_test::SetFreeResources(10, 90, 90);
            plat_test::AdvanceClockMs(1000);
            break;
        default:  // the fall warned again while this box is still open
            EXPECT_EQ(plat_test::MessageBoxes().size(), 2u);
            EXPECT_EQ(FsrWarned, 1);
            plat_test::DismissMessageBox(box);
            break;
        }
    });

    plat_test::SetFreeResources(15, 90, 90);
    plat_test::AdvanceClockMs(1000);
    // This returns only after step 4 has dismissed the first box, as the outer tick is still
    // inside it.
    plat_test::PumpMessages();

    // Shows that the script ran to its end, so that the checks inside the hook were reached.
    EXPECT_EQ(step, 4);
    ASSERT_EQ(plat_test::MessageBoxes().size(), 2u);
    EXPECT_EQ(plat_test::MessageBoxes()[1].owner, main);
    EXPECT_EQ(plat_test::Beeps().size(), 2u);
}

}  // namespace
