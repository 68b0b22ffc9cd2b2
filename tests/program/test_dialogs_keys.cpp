// The option dialogs worked from the keyboard: each key on the focused
// control does what the same choice with the mouse does.
#include "dialogs/dialogs.h"
#include "dialogs_fixture.h"

namespace {

const uint32_t kPalette[20] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                               0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
                               0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

class DialogKeysTest : public DialogTest {
protected:
    static void Press(WORD key) {
        plat_test::PressKey(key);
        plat_test::PumpMessages();
    }
};

// The interval box has the focus from the start; each key restarts the
// timer at its new entry's period at once.
TEST_F(DialogKeysTest, IntervalKeysRestartTheTimerAtTheNewEntrysPeriod) {
    HWND dialog = Open(IDM_CONTROLS);
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog, IDC_INTERVAL));
    struct Step {
        WORD key;
        int16_t seconds;
    } steps[] = {{VK_DOWN, 2}, {VK_DOWN, 3}, {VK_UP, 2}, {VK_END, 30}, {VK_DOWN, 30}, {VK_HOME, 1}};
    for (const Step& s : steps) {
        Press(s.key);
        EXPECT_EQ(GetSampleInterval(), s.seconds) << "key " << s.key;
        EXPECT_EQ(plat_test::TimerPeriod(window, SAMPLE_TIMER), s.seconds * 1000)
            << "key " << s.key;
    }
}

// 7 seconds from the file is not in the list: Down takes the first entry.
TEST_F(DialogKeysTest, DownFromAnIntervalNotInTheListTakesTheFirstEntry) {
    SetSampleInterval(7, FALSE);
    HWND dialog = Open(IDM_CONTROLS);
    ASSERT_EQ(Read(dialog, IDC_INTERVAL).selection, -1);
    Press(VK_DOWN);
    EXPECT_EQ(GetSampleInterval(), 1);
    EXPECT_EQ(plat_test::TimerPeriod(window, SAMPLE_TIMER), 1000);
}

TEST_F(DialogKeysTest, AClickedListTakesTheKeysFromTheIntervalBox) {
    HWND dialog = Open(IDM_CONTROLS);
    plat_test::ClickControl(GetDlgItem(dialog, IDC_CAPTIONSELECT));
    Press(VK_DOWN);
    EXPECT_EQ(GetCaptionSelect(), 1);
    EXPECT_EQ(GetSampleInterval(), 1);
    plat_test::ClickControl(GetDlgItem(dialog, IDC_FSRWARN));
    Press(VK_DOWN);
    EXPECT_EQ(GetFSRLowWarn(), 20);
    EXPECT_EQ(GetCaptionSelect(), 1);
}

TEST_F(DialogKeysTest, SpaceOnTheGraphTypeButtonsAndOnOk) {
    HWND dialog = Open(IDM_CONTROLS);
    SetFocus(GetDlgItem(dialog, IDC_BAR));
    Press(VK_SPACE);
    EXPECT_EQ(GetGraphType(), 1);
    EXPECT_TRUE(Read(dialog, IDC_BAR).checked);
    // Enter, Escape and Tab neither close the dialog nor move on to "OK".
    for (WORD key : {VK_RETURN, VK_ESCAPE, VK_TAB}) Press(key);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_BAR));
    SetFocus(GetDlgItem(dialog, IDC_CONTROLS_OK));
    for (WORD key : {VK_RETURN, VK_ESCAPE}) Press(key);
    EXPECT_TRUE(IsWindow(dialog));
    Press(VK_SPACE);
    EXPECT_FALSE(IsWindow(dialog));
}

// The bar clicked on its thumb takes the keys; every step is stored, shown
// by the bar and by the preview, within 0..19.
TEST_F(DialogKeysTest, ScrollKeysStepTheColourWithinTheClamps) {
    struct Case {
        int16_t which;
        int16_t start;
        WORD key;
        int16_t expected;
    } cases[] = {
        {COLOR_REAR, 9, VK_UP, 8},     {COLOR_REAR, 9, VK_DOWN, 10}, {COLOR_REAR, 9, VK_PRIOR, 8},
        {COLOR_REAR, 9, VK_NEXT, 10},  {COLOR_REAR, 9, VK_HOME, 0},  {COLOR_REAR, 9, VK_END, 19},
        {COLOR_REAR, 0, VK_UP, 0},     {COLOR_REAR, 0, VK_PRIOR, 0}, {COLOR_REAR, 19, VK_DOWN, 19},
        {COLOR_REAR, 19, VK_NEXT, 19}, {COLOR_FRONT, 0, VK_UP, 0},   {COLOR_FRONT, 19, VK_DOWN, 19},
        {COLOR_FRONT, 5, VK_DOWN, 6},  {COLOR_FRONT, 5, VK_LEFT, 5},
    };
    HWND dialog = Open(IDM_COLORS);
    for (const Case& c : cases) {
        SetColorIndex(COLOR_FRONT, 0);
        SetColorIndex(COLOR_REAR, 19);
        SetColorIndex(c.which, c.start);
        HWND bar = GetDlgItem(dialog, c.which == COLOR_FRONT ? IDC_FRONT_BAR : IDC_REAR_BAR);
        RefreshColorControls();
        plat_test::ClickControl(bar);
        Press(c.key);
        const std::string what =
            "key " + std::to_string(c.key) + " from " + std::to_string(c.start);
        EXPECT_EQ(GetColorIndex(c.which), c.expected) << what;
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.expected) << what;
        // The preview's background inside its frame, its trace in the middle.
        HWND preview = GetDlgItem(dialog, IDC_PREVIEW);
        EXPECT_EQ(plat_test::WindowPixel(preview, 2, 2), kPalette[GetColorIndex(COLOR_REAR)])
            << what;
    }
    // Twice up from the default, as a user would step it.
    SetColorIndex(COLOR_REAR, 9);
    plat_test::ClickControl(GetDlgItem(dialog, IDC_REAR_BAR));
    Press(VK_UP);
    Press(VK_UP);
    EXPECT_EQ(GetColorIndex(COLOR_REAR), 7);
    EXPECT_TRUE(IsWindow(dialog));
}

}  // namespace
