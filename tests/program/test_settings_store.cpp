// The settings store: colour clamping and values, and the interval's
// notification to the main window.
#include "program_harness.h"
#include "resources/resource_ids.h"

namespace {

// Exercises the settings store through its setters and getters, reading values back after each
// write and, for the interval, looking at the main window's timer too. The store keeps its values
// between calls, so SetUp begins each test from the harness's clean state.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override { harness::StartClean(); }
};

TEST_F(SettingsStore, ColorIndexIsClampedAndOnlyTwoSelectorsStore) {
    struct Case {
        int16_t which, index;
        int16_t front, rear;  // both indexes afterwards, from front 0 / rear 9
    } cases[] = {
        {COLOR_FRONT, 25, 19, 9},
        {COLOR_FRONT, 19, 19, 9},
        {COLOR_FRONT, 13, 13, 9},
        {COLOR_REAR, -3, 0, 0},
        {COLOR_REAR, 0, 0, 0},
        {COLOR_REAR, 20, 0, 19},
        {COLOR_FRONT, -32768, 0, 9},
        {2, 5, 0, 9},
        {-1, 5, 0, 9},
    };
    for (const Case& c : cases) {
        // Both indexes are put back for each case, or the 19 left by the first would show up in
        // the rear-only cases.
        SetColorIndex(COLOR_FRONT, 0);
        SetColorIndex(COLOR_REAR, 9);
        SetColorIndex(c.which, c.index);
        EXPECT_EQ(GetColorIndex(COLOR_FRONT), c.front) << c.which << " " << c.index;
        EXPECT_EQ(GetColorIndex(COLOR_REAR), c.rear) << c.which << " " << c.index;
    }
}

TEST_F(SettingsStore, ColorFromIndexIsAPaletteIndexValue) {
    // The high byte 0x01 marks a palette index and the low word holds it: 9 here, 19 (0x13) below.
    EXPECT_EQ(ColorFromIndex(COLOR_REAR), 0x01000009u);
    SetColorIndex(COLOR_FRONT, 19);
    EXPECT_EQ(ColorFromIndex(COLOR_FRONT), 0x01000013u);
    EXPECT_EQ(ColorFromIndex(COLOR_REAR), 0x01000009u);
}

TEST_F(SettingsStore, SampleIntervalNotifiesTheControlsDialogsParentOnlyWhenAsked) {
    HWND main = harness::StartMainWindow();
    ASSERT_EQ(plat_test::TimerPeriod(main, SAMPLE_TIMER), 1000);
    ControlsDialog = harness::PlainWindow(100, 50, harness::kInstance, main, WS_POPUP);

    SetSampleInterval(10, FALSE);
    EXPECT_EQ(GetSampleInterval(), 10);
    EXPECT_EQ(plat_test::TimerPeriod(main, SAMPLE_TIMER), 1000);

    // The value is already 10, so the timer moves to 10 x 1000 ms because of the flag, not because
    // of a change.
    SetSampleInterval(10, TRUE);
    EXPECT_EQ(plat_test::TimerPeriod(main, SAMPLE_TIMER), 10000);
    EXPECT_EQ(plat_test::TimerCount(), 1);
}

}  // namespace
