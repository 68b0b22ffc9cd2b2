// The main window's procedure: close and end of session, sizing limits,
// the private commands, the options popup in the system menu.
#include <fstream>
#include <string>

#include "platform/kernel.h"
#include "platform/resource.h"
#include "program_harness.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"

namespace {

// Each test starts from clean globals with one running main window, sends it messages as the
// system or a user would, and then checks three places that must agree: the window itself, the
// global settings and the settings file. SendMessage calls the procedure directly, so its effects
// can be checked as soon as it returns; input and painting that go through the queue need
// PumpMessages first. Because the settings and the history are globals, a test that skipped the
// clean start would see what the previous one left behind.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        harness::StartClean();
        window = harness::StartMainWindow();
    }

    std::string MenuText(HMENU menu, int position) {
        // Zeroed so that an item without text, such as a separator, reads as an empty string.
        char text[64] = {};
        GetMenuString(menu, position, text, sizeof text, MF_BYPOSITION);
        return text;
    }

    HWND window = 0;
};

TEST_F(MainWindow, CloseRecordsThePlacementSavesThenDestroysAndQuits) {
    plat_test::UserPlaceWindow(window, 12, 34, 100, 80);
    EXPECT_EQ(SendMessage(window, WM_CLOSE, 0, 0), 0);

    EXPECT_EQ(Position.Horizontal, 12);
    EXPECT_EQ(Position.Vertical, 34);
    EXPECT_EQ(Position.Width, 100);
    EXPECT_EQ(Position.Height, 80);
    // The default of -1 is returned when the key is absent, so a placement that never reached the
    // file cannot pass for 100. The file holds width and height, not the right and bottom edges.
    EXPECT_EQ(GetPrivateProfileInt("Position", "Width", -1, IniPath), 100u);
    EXPECT_EQ(GetPrivateProfileInt("Position", "Vertical", -1, IniPath), 34u);
    EXPECT_FALSE(IsWindow(window));
    // A period of -1 means the window has no such timer; closing must take the timer away with the
    // window.
    EXPECT_EQ(plat_test::TimerPeriod(window, SAMPLE_TIMER), -1);
    int exitCode = -1;
    EXPECT_TRUE(plat_test::QuitPosted(&exitCode));
    EXPECT_EQ(exitCode, 0);
}

TEST_F(MainWindow, EndOfSessionSavesWithoutDestroying) {
    // A zero wParam says the session is not ending after all; the placement is saved in both
    // cases. The left edge moves from 5 to 6 between the passes, so the second cannot succeed on
    // what the first one stored.
    for (WPARAM ending : {0, 1}) {
        plat_test::UserPlaceWindow(window, 5 + ending, 6, 120, 90);
        EXPECT_EQ(SendMessage(window, WM_ENDSESSION, ending, 0), 0);
        EXPECT_EQ(Position.Horizontal, 5 + ending);
        EXPECT_EQ(Position.Width, 120);
        EXPECT_EQ(GetPrivateProfileInt("Position", "Horizontal", -1, IniPath), 5u + ending);
        EXPECT_TRUE(IsWindow(window));
        EXPECT_FALSE(plat_test::QuitPosted());
        EXPECT_EQ(plat_test::TimerPeriod(window, SAMPLE_TIMER), 1000);
    }
}

TEST_F(MainWindow, TrackingWidthsAre60To255AndHeightsKeepTheirLimits) {
    MINMAXINFO info = {};
    // The values put in differ from the limits expected back, which shows that both widths are
    // overwritten while the heights 12 and 1001 pass through.
    info.ptMinTrackSize = POINT{11, 12};
    info.ptMaxTrackSize = POINT{1000, 1001};
    EXPECT_EQ(SendMessage(window, WM_GETMINMAXINFO, 0, PointerToLParam(&info)), 0);
    EXPECT_EQ(info.ptMinTrackSize.x, 60);
    EXPECT_EQ(info.ptMaxTrackSize.x, 255);
    EXPECT_EQ(info.ptMinTrackSize.y, 12);
    EXPECT_EQ(info.ptMaxTrackSize.y, 1001);

    RECT r;
    // The same limits must hold for a real resize: a width of 30 is raised to 60, and 400 is cut
    // to 255.
    plat_test::UserPlaceWindow(window, 0, 0, 30, 200);
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 60);
    EXPECT_EQ(r.bottom - r.top, 200);
    plat_test::UserPlaceWindow(window, 0, 0, 400, 75);
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 255);
}

TEST_F(MainWindow, SizeChangesRescaleTheHistory) {
    plat_test::UserPlaceWindow(window, 0, 0, 150, 33);
    EXPECT_EQ(ClientExtent.bottom, 33);
    // The head holds the start-up sample, so the node after it is looked at instead. It is still
    // idle, and 200 times the scale for 33 rows falls just short of 33.
    EXPECT_EQ(History[History[HistoryHead].next].y, 32);  // the oldest node, idle
    ShowWindow(window, SW_MINIMIZE);
    // Minimising is a size change too, so the history is rescaled to the 32 x 32 icon.
    EXPECT_EQ(ClientExtent.bottom, 32);
    EXPECT_EQ(ClientExtent.right, 32);
}

TEST_F(MainWindow, ResetTimerRestartsTheTimerWithTheCurrentPeriod) {
    SetSampleInterval(10, FALSE);
    EXPECT_EQ(SendMessage(window, WM_COMMAND, CMD_RESET_TIMER, 0), 0);
    EXPECT_EQ(plat_test::TimerPeriod(window, SAMPLE_TIMER), 10000);
    // Setting a timer again under the same window and id replaces it, so the count stays at one
    // and samples are not taken twice.
    EXPECT_EQ(plat_test::TimerCount(), 1);
}

TEST_F(MainWindow, ResetTimerRetriesATimerThatCouldNotBeHad) {
    KillTimer(window, SAMPLE_TIMER);
    // With no timers to be had, the command fails quietly. Nothing may be left behind that stops a
    // later command from succeeding once the limit is raised.
    plat_test::SetTimerLimit(0);
    SendMessage(window, WM_COMMAND, CMD_RESET_TIMER, 0);
    EXPECT_EQ(plat_test::TimerPeriod(window, SAMPLE_TIMER), -1);
    EXPECT_TRUE(plat_test::MessageBoxes().empty());  // not reported
    plat_test::SetTimerLimit(16);
    SetSampleInterval(3, FALSE);
    SendMessage(window, WM_COMMAND, CMD_RESET_TIMER, 0);
    EXPECT_EQ(plat_test::TimerPeriod(window, SAMPLE_TIMER), 3000);
}

TEST_F(MainWindow, RestartHistoryMakesEveryNodeIdleAtTheCurrentHeight) {
    plat_test::UserPlaceWindow(window, 0, 0, 150, 60);
    const uint8_t head = HistoryHead;
    // Both the value and the row are spoiled, because a reset alone restores values but leaves
    // rows as they were; the command has to rescale as well. At height 60 the idle row is 59.
    for (HistoryNode& node : History) {
        node.value = 10.0f;
        node.y = 3;
    }
    IdleCount = 777;
    PeakRate = 5000;
    plat_test::AdvanceClockMs(4560);

    EXPECT_EQ(SendMessage(window, WM_COMMAND, CMD_RESTART_HISTORY, 0), 0);
    for (const HistoryNode& node : History) {
        ASSERT_EQ(node.value, 200.0f);
        ASSERT_EQ(node.y, 59);
    }
    EXPECT_EQ(HistoryHead, head);
    EXPECT_EQ(IdleCount, 0u);
    // The peak outlives a restart, so later samples are still measured against the rate already
    // found.
    EXPECT_EQ(PeakRate, 5000u);
    EXPECT_EQ(LastSampleTime.seconds, 4);
    EXPECT_EQ(LastSampleTime.milliseconds, 560);
}

TEST_F(MainWindow, OtherCommandIdsDoNothing) {
    History[5].value = 10.0f;
    IdleCount = 99;
    // The menu ids are among these because they count only when they arrive as WM_SYSCOMMAND; sent
    // as WM_COMMAND they must neither open a dialog nor change the stacking.
    for (WPARAM id : {0, 0x7FFD, 0x8000, IDM_STAYONTOP, IDM_CONTROLS, 0xFFFE}) {
        EXPECT_EQ(SendMessage(window, WM_COMMAND, id, 0), 0) << id;
    }
    EXPECT_EQ(History[5].value, 10.0f);
    EXPECT_EQ(IdleCount, 99u);
    EXPECT_FALSE(plat_test::IsTopmost(window));
    EXPECT_EQ(plat_test::TimerPeriod(window, SAMPLE_TIMER), 1000);
    EXPECT_EQ(plat_test::WindowCount(), 1);
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(MainWindow, TimerMessagesSampleWhateverTheirId) {
    const uint8_t head = HistoryHead;
    SendMessage(window, WM_TIMER, 9, 0);
    // The head moving one link on shows that a sample was taken; the timer's id plays no part in
    // it.
    EXPECT_EQ(HistoryHead, History[head].next);
}

TEST_F(MainWindow, OptionsPopupIsTheLastItemOfTheSystemMenu) {
    HMENU system = GetSystemMenu(window, FALSE);
    const int count = GetMenuItemCount(system);
    // The checks below index count - 2, so a shorter menu has to stop the test here.
    ASSERT_GE(count, 2);
    EXPECT_EQ(MenuText(system, count - 1), "&Options...");
    EXPECT_EQ(GetSubMenu(system, count - 1), OptionsPopup);
    EXPECT_EQ(GetMenuItemID(system, count - 2), static_cast<UINT>(SC_CLOSE));  // no separator
    EXPECT_EQ(GetMenuItemCount(GetMenu(window)), 0);

    ASSERT_EQ(GetMenuItemCount(OptionsPopup), 6);
    const UINT ids[] = {IDM_CONTROLS, IDM_COLORS, 0, IDM_STAYONTOP, 0, IDM_ABOUT};
    const char* texts[] = {"C&ontrols...", "Co&lors...", "", "&Stay On Top", "", "&About..."};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(GetMenuItemID(OptionsPopup, i), ids[i]) << i;
        EXPECT_EQ(MenuText(OptionsPopup, i), texts[i]) << i;
        const UINT state = GetMenuState(OptionsPopup, i, MF_BYPOSITION);
        // Separators have id 0 in the table, so the one array gives both the expected ids and
        // which items are separators.
        EXPECT_EQ((state & MF_SEPARATOR) != 0, ids[i] == 0) << i;
        EXPECT_EQ(state & (MF_CHECKED | MF_GRAYED | MF_DISABLED), 0u) << i;
    }
}

TEST_F(MainWindow, StayOnTopTwiceReturnsToTheStartingBand) {
    RECT before, after;
    GetWindowRect(window, &before);
    // Changing the stacking must not move, resize or activate the window, so the rectangle and the
    // activation count are taken before the first switch and compared after the second.
    const int activations = plat_test::ActivationCount(window);
    const struct {
        bool topmost;
        UINT check;
        int16_t stored;
    } expected[] = {{true, MF_CHECKED, 1}, {false, MF_UNCHECKED, 0}};
    for (const auto& e : expected) {
        // The platform may hand over the low four bits set.
        EXPECT_EQ(SendMessage(window, WM_SYSCOMMAND, IDM_STAYONTOP | 0x3, 0), 0);
        EXPECT_EQ(plat_test::IsTopmost(window), e.topmost);
        // MF_UNCHECKED is zero, so masking with MF_CHECKED gives a value that can be compared in
        // both directions.
        EXPECT_EQ(GetMenuState(OptionsPopup, IDM_STAYONTOP, MF_BYCOMMAND) & MF_CHECKED, e.check);
        EXPECT_EQ(Position.StayOnTop, e.stored);
    }
    GetWindowRect(window, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(plat_test::ActivationCount(window), activations);
}

TEST_F(MainWindow, StayOnTopChosenFromTheSystemMenu) {
    // The choice is lined up before the key is sent, because the open menu runs a loop of its own
    // and the test gets no turn until it closes.
    plat_test::ChooseFromNextPopup(IDM_STAYONTOP);
    SendMessage(window, WM_KEYDOWN, VK_APPS, 0);
    plat_test::PumpMessages();
    EXPECT_TRUE(plat_test::IsTopmost(window));
    EXPECT_EQ(Position.StayOnTop, 1);
}

// Not remembered: each choice opens one more, owned by the main window.
TEST_F(MainWindow, EachDialogCommandOpensAFurtherDialog) {
    // Walks the top-level windows from the top down. For an owned top-level window GetParent gives
    // the owner, and the instance check leaves out windows that do not belong to the program.
    auto dialogsOfMain = [&] {
        int count = 0;
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            if (w != window && GetParent(w) == window &&
                GetWindowWord(w, GWW_HINSTANCE) == harness::kInstance)
                ++count;
        return count;
    };
    int expected = 0;
    const struct {
        UINT id;
        const char* templateName;
    } commands[] = {{IDM_CONTROLS, "Control"}, {IDM_COLORS, "Color"}, {IDM_ABOUT, "Copyright"}};
    for (const auto& c : commands) {
        for (int time = 0; time < 2; ++time) {
            EXPECT_EQ(SendMessage(window, WM_SYSCOMMAND, c.id, 0), 0);
            // The count rises from 1 to 6 over the three commands, so a second choice of the same
            // command must add a window, not bring back the first.
            EXPECT_EQ(dialogsOfMain(), ++expected) << c.templateName;
            // The newest dialog lies on top, with its template's caption.
            HWND newest = GetWindow(GetDesktopWindow(), GW_CHILD);
            // Stops the test before the next line would read a caption through a null pointer.
            ASSERT_NE(FindDialogResource(c.templateName), nullptr);
            EXPECT_EQ(harness::Title(newest), FindDialogResource(c.templateName)->caption);
        }
    }
    EXPECT_TRUE(plat_test::MessageBoxes().empty());
}

TEST_F(MainWindow, OtherSystemCommandsGoToTheDefaultProcedure) {
    SendMessage(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(window));
    SendMessage(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(window));
    // Close through the default procedure, low bits and all, comes back
    // here as a close: saved, destroyed, quit.
    SendMessage(window, WM_SYSCOMMAND, SC_CLOSE | 0x2, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(plat_test::QuitPosted());
    EXPECT_TRUE(std::ifstream(harness::IniFile()).good());
}

TEST_F(MainWindow, PaintDrawsTheGraphAndTheCaption) {
    SetCaptionSelect(1);
    plat_test::SetNumTasks(42);
    // A caption the program would not write itself, so the expected text can only come from the
    // paint.
    SetWindowText(window, "stale");
    InvalidateRect(window, nullptr, TRUE);
    // InvalidateRect only marks the area; the paint message is delivered when the queue is pumped.
    plat_test::PumpMessages();
    EXPECT_EQ(harness::Title(window), "42 Tasks");
    RECT client;
    GetClientRect(window, &client);
    // Idle on row 75 at height 75 is below the picture: background only,
    // except the start-up sample's stroke in the last two columns.
    EXPECT_EQ(plat_test::WindowPixel(window, 0, client.bottom - 1), harness::kLightBlue);
    EXPECT_EQ(plat_test::WindowPixel(window, client.right - 1, 0), harness::kBlack);
}

}  // namespace
