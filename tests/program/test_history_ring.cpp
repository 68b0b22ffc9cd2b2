// The history ring: its links, the scale constant, and the rows a reset
// and a rescale give at each height.
#include <cstring>

#include "program_harness.h"

namespace {

// These tests drive the ring through its global variables: a test sets the head, the counters or
// node values, calls the reset or the rescale, and reads the globals back. The reset fills in
// values and links, and the rescale then turns each value into a row for the window's height, so
// tests that look at rows call them in that order. Scales are compared by bit pattern, because a
// neighbouring float can move a truncated row by one.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

class HistoryRing : public ::testing::Test {
protected:
    void SetUp() override { harness::StartClean(); }
};

TEST_F(HistoryRing, ScaleStepIsTheFloatNearestFiveThousandths) {
    EXPECT_EQ(Bits(RowsPerHeight), 0x3BA3D70Au);
    EXPECT_EQ(HistoryFullScale, 200.0f);
}

TEST_F(HistoryRing, ResetLinksOneCircleOf255AndKeepsTheHead) {
    HistoryHead = 17;
    ResetHistory();
    EXPECT_EQ(HistoryHead, 17);
    for (int i = 0; i < HISTORY_NODES; ++i) {
        EXPECT_EQ(History[i].value, 200.0f) << i;
        EXPECT_EQ(History[History[i].next].prev, i) << i;
    }
    EXPECT_EQ(History[0].prev, 254);
    EXPECT_EQ(History[254].next, 0);

    // 300 steps back from node 5: 0, then 254, and round again.
    uint8_t c = 5;
    for (int step = 1; step <= 300; ++step) {
        c = History[c].prev;
        ASSERT_LT(c, HISTORY_NODES);
        // The 510 added keeps the left side of the remainder from going negative: step 6 gives 509
        // % 255 = 254, and step 300 gives 215 % 255 = 215.
        EXPECT_EQ(c, (5 - step + 255 * 2) % 255) << step;
    }
}

TEST_F(HistoryRing, ResetRestartsClockAndIdleCountButLeavesRowsAndPeak) {
    HWND w = harness::PlainWindow(40, 75);
    ResetHistory();
    RescaleHistory(w);
    History[3].y = 11;
    IdleCount = 500;
    PeakRate = 4321;
    plat_test::SetClockMs(12345);

    ResetHistory();
    EXPECT_EQ(IdleCount, 0u);
    EXPECT_EQ(LastSampleTime.seconds, 12);
    // The clock stood at 12345 ms, so the last digit is dropped: the stored time moves in steps of
    // ten milliseconds.
    EXPECT_EQ(LastSampleTime.milliseconds, 340);
    EXPECT_EQ(History[3].y, 11);
    EXPECT_EQ(PeakRate, 4321u);
}

// The idle row is 200 times the scale, truncated. At height 33 that is 200 x 0.16499999..., just
// under 33, hence row 32; at 75 the scale is exact and the row is 75.
TEST_F(HistoryRing, IdleRowAndScaleByHeight) {
    struct Case {
        int height;
        float pixelsPerUnit;
        int16_t idleRow;
    } cases[] = {
        {75, 0.375f, 75},
        {100, 0.5f, 100},
        {150, 0.75f, 150},
        {33, 0.16499999165534973f, 32},
        {60, 0.29999998211860657f, 59},
        {0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        harness::StartClean();
        HWND w = harness::PlainWindow(40, c.height);
        ResetHistory();
        RescaleHistory(w);
        EXPECT_EQ(ClientExtent.bottom, c.height);
        EXPECT_EQ(ClientExtent.right, 40);
        EXPECT_EQ(Bits(PixelsPerUnit), Bits(c.pixelsPerUnit)) << c.height;
        for (int i = 0; i < HISTORY_NODES; ++i) ASSERT_EQ(History[i].y, c.idleRow) << c.height;
    }
}

TEST_F(HistoryRing, RescaleTruncatesTheExactProductOfStoredValueAndScale) {
    HWND w = harness::PlainWindow(40, 75);
    ResetHistory();
    // 66.66666412... x 0.375 is 24.99999904...: truncated to 24, where a
    // product rounded to float first would give 25.
    History[10].value = 200.0f / 3.0f;
    History[11].value = 0.0f;
    History[12].value = 100.0f;
    RescaleHistory(w);
    EXPECT_EQ(History[10].y, 24);
    EXPECT_EQ(History[11].y, 0);
    // 100 x 0.375 is 37.5, cut down to 37.
    EXPECT_EQ(History[12].y, 37);
}

TEST_F(HistoryRing, IdleCountWrapsAt32Bits) {
    IdleCount = 0xFFFFFFFEu;
    CountIdlePass();
    EXPECT_EQ(IdleCount, 0xFFFFFFFFu);
    CountIdlePass();
    EXPECT_EQ(IdleCount, 0u);
}

}  // namespace
