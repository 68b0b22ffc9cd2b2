// The Controls dialog: its lists and initial choices, and what each
// choice does at once or at the next tick.
#include <vector>

#include "dialogs/dialogs.h"
#include "dialogs_fixture.h"
#include "history/history_ring.h"

namespace {

using Strings = std::vector<std::string>;

// Works the Controls dialog as a user would and compares the settings store, the main window's
// timer, the history and the caption with what each choice should do. Settings are stored before
// Open, because the boxes take their selection while the dialog is being set up; later choices go
// through ChooseComboEntry or ClickControl, which also notify the dialog. The interval, the graph
// and the graph type act at once, while the caption and the threshold show only when the clock is
// advanced and messages are pumped.
class ControlsDialogTest : public DialogTest {};

TEST_F(ControlsDialogTest, OpensAsTheTemplateSaysWithEachListInOrder) {
    HWND dialog = Open(IDM_CONTROLS);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(harness::Title(dialog), "WEXA Controls");
    EXPECT_EQ(GetParent(dialog), window);
    EXPECT_EQ(ControlsDialog, dialog);

    // Order matters as much as content, since a choice is turned into a value by its place: the
    // steps are 1 up to place 4 and 5 after it, so place 5 means 10.
    EXPECT_EQ(Read(dialog, IDC_INTERVAL).items,
              (Strings{"1", "2", "3", "4", "5", "10", "15", "20", "25", "30"}));
    EXPECT_EQ(Read(dialog, IDC_FSRWARN).items,
              (Strings{"5%", "10%", "15%", "20%", "25%", "30%", "35%", "40%", "45%", "50%"}));
    EXPECT_EQ(Read(dialog, IDC_GRAPHSELECT).items, (Strings{"Utilization"}));
    // The caption's list is the caption figures' (test_caption_statistic.cpp).
    EXPECT_EQ(Read(dialog, IDC_LINE).text, "Line");
    EXPECT_EQ(Read(dialog, IDC_BAR).text, "Bar");
    EXPECT_EQ(Read(dialog, IDC_CONTROLS_OK).text, "OK");
    EXPECT_EQ(Read(dialog, IDC_CAPTION_LABEL).text, "Caption");
    // Initialisation returns 1: the first tab stop has the focus.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_INTERVAL));
}

// What each box shows for a stored setting; a setting that is not in the
// list (only the settings file can give one) shows no selection.
TEST_F(ControlsDialogTest, EachBoxSelectsTheStoredSettingOrNothing) {
    // Each case pairs a setter with the box that shows its setting. The interval's setter takes a
    // second argument, so a lambda without captures wraps it to fit the function pointer.
    struct Case {
        void (*store)(int16_t);
        int16_t value;
        int box;
        int expected;
    } cases[] = {
        {[](int16_t v) { SetSampleInterval(v, FALSE); }, 1, IDC_INTERVAL, 0},
        {[](int16_t v) { SetSampleInterval(v, FALSE); }, 30, IDC_INTERVAL, 9},
        {[](int16_t v) { SetSampleInterval(v, FALSE); }, 7, IDC_INTERVAL, -1},
        {SetFSRLowWarn, 15, IDC_FSRWARN, 2},
        {SetFSRLowWarn, 50, IDC_FSRWARN, 9},
        {SetFSRLowWarn, 12, IDC_FSRWARN, -1},
        {SetGraphSelect, 0, IDC_GRAPHSELECT, 0},
        {SetGraphSelect, 1, IDC_GRAPHSELECT, -1},
        {SetCaptionSelect, 5, IDC_CAPTIONSELECT, 5},
        {SetCaptionSelect, 6, IDC_CAPTIONSELECT, -1},
    };
    for (const Case& c : cases) {
        // Stored before the dialog opens, so the selection read back comes from initialisation. A
        // threshold of 15 is the third entry, place 2; 12 is between two entries and gives -1.
        c.store(c.value);
        HWND dialog = Open(IDM_CONTROLS);
        EXPECT_EQ(Read(dialog, c.box).selection, c.expected)
            << "box " << c.box << ", setting " << c.value;
        DestroyWindow(dialog);
    }
}

TEST_F(ControlsDialogTest, GraphTypeChecksLineForZeroAndBarForAnythingElse) {
    // The 2 shows that the check is for non-zero and not for exactly 1.
    for (int16_t type : {0, 1, 2}) {
        SetGraphType(type);
        HWND dialog = Open(IDM_CONTROLS);
        EXPECT_EQ(Read(dialog, IDC_LINE).checked, type == 0) << type;
        EXPECT_EQ(Read(dialog, IDC_BAR).checked, type != 0) << type;
        DestroyWindow(dialog);
    }
}

TEST_F(ControlsDialogTest, ANewIntervalRestartsTheTimerAtOnce) {
    // Storing with FALSE leaves the running timer alone, so the period is still 1000 ms below and
    // any change must come from the dialog.
    SetSampleInterval(7, FALSE);
    HWND dialog = Open(IDM_CONTROLS);
    ASSERT_EQ(plat_test::TimerPeriod(window, SAMPLE_TIMER), 1000);     // as started
    plat_test::ChooseComboEntry(GetDlgItem(dialog, IDC_INTERVAL), 4);  // "5"
    EXPECT_EQ(GetSampleInterval(), 5);
    EXPECT_EQ(plat_test::TimerPeriod(window, SAMPLE_TIMER), 5000);
    plat_test::ChooseComboEntry(GetDlgItem(dialog, IDC_INTERVAL), 9);  // "30"
    EXPECT_EQ(plat_test::TimerPeriod(window, SAMPLE_TIMER), 30000);
}

TEST_F(ControlsDialogTest, EveryGraphChoiceRestartsTheHistory) {
    HWND dialog = Open(IDM_CONTROLS);
    HWND box = GetDlgItem(dialog, IDC_GRAPHSELECT);
    // The second round shows that choosing the same entry again still clears the history, not only
    // the first choice after opening.
    for (int round = 0; round < 2; ++round) {
        // A marker value in each node, so that a node the reset missed would show.
        for (HistoryNode& node : History) node.value = 50.0f;
        plat_test::ChooseComboEntry(box, 0);  // the entry already shown
        EXPECT_EQ(GetGraphSelect(), 0);
        for (const HistoryNode& node : History) ASSERT_EQ(node.value, HistoryFullScale) << round;
    }
}

TEST_F(ControlsDialogTest, CaptionAndThresholdWaitForTheNextTick) {
    plat_test::SetNumTasks(42);
    // 30 free is below the 40% chosen further down, so the new threshold has something to warn
    // about at the next tick.
    plat_test::SetFreeResources(30, 30, 30);
    HWND dialog = Open(IDM_CONTROLS);
    const std::string before = harness::Title(window);

    plat_test::ChooseComboEntry(GetDlgItem(dialog, IDC_CAPTIONSELECT), 1);  // "Active Tasks"
    plat_test::ChooseComboEntry(GetDlgItem(dialog, IDC_FSRWARN), 7);        // "40%"
    EXPECT_EQ(GetCaptionSelect(), 1);
    EXPECT_EQ(GetFSRLowWarn(), 40);
    // The settings are already stored here, but the title and the warning must not follow until a
    // sample is taken.
    EXPECT_EQ(harness::Title(window), before);
    EXPECT_TRUE(plat_test::MessageBoxes().empty());

    // The interval is still 1 second, so 1000 ms brings the next tick due; pumping then delivers
    // it.
    plat_test::AdvanceClockMs(1000);
    plat_test::PumpMessages();
    EXPECT_NE(harness::Title(window).find("42"), std::string::npos) << harness::Title(window);
    ASSERT_EQ(plat_test::MessageBoxes().size(), 1u);
    EXPECT_EQ(plat_test::MessageBoxes()[0].text, "FSR below selected Threshold");
}

TEST_F(ControlsDialogTest, LineAndBarSetTheGraphType) {
    HWND dialog = Open(IDM_CONTROLS);
    plat_test::ClickControl(GetDlgItem(dialog, IDC_BAR));
    EXPECT_EQ(GetGraphType(), 1);
    // Checking one button must also clear the other, as the two form one choice.
    EXPECT_FALSE(Read(dialog, IDC_LINE).checked);
    plat_test::ClickControl(GetDlgItem(dialog, IDC_LINE));
    EXPECT_EQ(GetGraphType(), 0);
    EXPECT_TRUE(Read(dialog, IDC_LINE).checked);
}

// The boxes' values are found by the selected entry's place, so a change
// notification while nothing is selected has no value: nothing is stored.
TEST_F(ControlsDialogTest, ANotificationWithoutASelectionStoresNothing) {
    // All four settings are outside their lists, so each box opens with nothing selected: the
    // graph list, for one, has a single entry and 3 is past its end.
    SetSampleInterval(7, FALSE);
    SetFSRLowWarn(12);
    SetCaptionSelect(6);
    SetGraphSelect(3);
    HWND dialog = Open(IDM_CONTROLS);
    // Filled after opening, so the check of History[0] at the end shows that the graph
    // notification did not restart the history.
    for (HistoryNode& node : History) node.value = 50.0f;
    for (int box : {IDC_INTERVAL, IDC_FSRWARN, IDC_GRAPHSELECT, IDC_CAPTIONSELECT})
        Command(dialog, box, CBN_SELCHANGE);
    EXPECT_EQ(GetSampleInterval(), 7);
    EXPECT_EQ(plat_test::TimerPeriod(window, SAMPLE_TIMER), 1000);  // not restarted
    EXPECT_EQ(GetFSRLowWarn(), 12);
    EXPECT_EQ(GetCaptionSelect(), 6);
    EXPECT_EQ(GetGraphSelect(), 3);
    EXPECT_EQ(History[0].value, 50.0f);
}

TEST_F(ControlsDialogTest, OnlyOkCloses) {
    HWND dialog = Open(IDM_CONTROLS);
    HWND interval = GetDlgItem(dialog, IDC_INTERVAL);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the box shows 4 while the store keeps 1. If one of
    // the messages below made the dialog read the box, the stored interval would become 4.
    SendMessage(interval, CB_SETCURSEL, 3, 0);  // "4", without a notification
    // Cancel, unknown ids, a close request, and notifications other than
    // a selection change: nothing changes.
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    SendMessage(dialog, WM_COMMAND, 999, 0);
    SendMessage(dialog, WM_CLOSE, 0, 0);
    Command(dialog, IDC_INTERVAL, 3);
    Command(dialog, IDC_CAPTIONSELECT, 0);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(GetSampleInterval(), 1);
    EXPECT_EQ(GetCaptionSelect(), 0);
    EXPECT_EQ(plat_test::TimerPeriod(window, SAMPLE_TIMER), 1000);

    plat_test::ClickControl(GetDlgItem(dialog, IDC_CONTROLS_OK));
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(ControlsDialogTest, TheLatestDialogToGetAMessageIsRemembered) {
    HWND first = Open(IDM_CONTROLS);
    HWND second = Open(IDM_CONTROLS);
    ASSERT_NE(first, second);
    EXPECT_EQ(ControlsDialog, second);
    // WM_NULL asks for nothing, yet it is enough to move ControlsDialog back to the first dialog.
    SendMessage(first, WM_NULL, 0, 0);
    EXPECT_EQ(ControlsDialog, first);
    // Either one's interval reaches the main window.
    plat_test::ChooseComboEntry(GetDlgItem(second, IDC_INTERVAL), 1);
    // Place 1 is the entry "2", hence 2000 ms, although the first dialog was the remembered one
    // just before.
    EXPECT_EQ(plat_test::TimerPeriod(window, SAMPLE_TIMER), 2000);
}

TEST_F(ControlsDialogTest, PassesColourChangesToTheLookLibrary) {
    HWND dialog = Open(IDM_CONTROLS);
    const int before = plat_test::Ctl3dColorChangeCount();
    // The procedure is called directly so that its own return value is seen; the count is compared
    // with an earlier reading and does not depend on where it started.
    EXPECT_EQ(CONTROL(dialog, WM_SYSCOLORCHANGE, 0, 0), 0);
    EXPECT_EQ(plat_test::Ctl3dColorChangeCount(), before + 1);
}

TEST_F(ControlsDialogTest, DialogsCloseWithTheMainWindow) {
    HWND controls = Open(IDM_CONTROLS);
    HWND colors = Open(IDM_COLORS);
    HWND about = Open(IDM_ABOUT);
    // Only the main window is told to close; the three dialogs must go with it without any message
    // of their own from the test.
    SendMessage(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(controls));
    EXPECT_FALSE(IsWindow(colors));
    EXPECT_FALSE(IsWindow(about));
}

}  // namespace
