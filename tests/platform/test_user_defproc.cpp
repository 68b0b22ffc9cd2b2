// The default window procedure: system commands and the system menu
// opened from the mouse and the keyboard.
#include "platform/core/events.h"
#include "tests/platform/test_user_fixture.h"

namespace {

// 3888 is 16 * 243, so its low four bits are zero and it survives the masking that system commands
// go through. It also lies below 0xF000, where the SC_ values begin, so it can't be taken for one
// of them.
constexpr UINT kAppended = 3888;

class DefProcTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        hwnd = Make(10, 20, 150, 75);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        // An appended popup, as the program puts its options there.
        const HMENU popup = CreatePopupMenu();
        AppendMenu(popup, MF_STRING, kAppended, "&Stay On Top");
        AppendMenu(GetSystemMenu(hwnd, FALSE), MF_POPUP, popup, "&Options...");
        plat_test::PumpMessages();
        // Showing the window makes messages of its own. They are pumped and forgotten here, so
        // that a test's counts start from zero.
        MessageLog().clear();
    }

    // Gives the wParam of each logged WM_SYSCOMMAND for the window, in order of arrival and
    // unmasked. Clearing the message log empties this list too.
    std::vector<WPARAM> SystemCommands() const {
        std::vector<WPARAM> out;
        for (const Logged& l : For(hwnd, WM_SYSCOMMAND)) out.push_back(l.wParam);
        return out;
    }

    HWND hwnd = 0;
};

TEST_F(DefProcTest, CloseCommandClosesAndCloseDestroys) {
    // Matched with the low four bits cleared.
    SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE | 0x3, 0);
    // SendMessage runs the whole chain before it returns, from command to close to destroy, so
    // nothing is pumped first. The log can still be asked about the handle after the window has
    // gone.
    ASSERT_EQ(For(hwnd, WM_CLOSE).size(), 1u);
    EXPECT_EQ(For(hwnd, WM_DESTROY).size(), 1u);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(DefProcTest, WindowManagersCloseButtonArrivesAsTheCloseCommand) {
    plat::coreCloseRequested(hwnd);
    plat_test::PumpMessages();
    EXPECT_EQ(SystemCommands(), std::vector<WPARAM>{SC_CLOSE});
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(DefProcTest, MinimiseRestoreAndMaximiseCommands) {
    const RECT normal = WindowRect(hwnd);
    SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(hwnd));
    SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(hwnd));
    SendMessage(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_EQ(WindowRect(hwnd), normal) << "no maximising";
    // One WM_SIZE comes from minimising and one from restoring. The refused maximise must add
    // none, which a comparison of rectangles alone would not show.
    EXPECT_EQ(For(hwnd, WM_SIZE).size(), 2u);
}

TEST_F(DefProcTest, ChoiceFromTheSystemMenuArrivesAsASystemCommand) {
    struct Case {
        const char* name;
        UINT choice;
        bool minimizedFirst;
        std::vector<WPARAM> expected;
    };
    const Case cases[] = {
        {"minimise", SC_MINIMIZE, false, {SC_MINIMIZE}},
        {"appended popup item", kAppended, false, {kAppended}},
        {"restore greyed while normal", SC_RESTORE, false, {}},
        {"maximise always greyed", SC_MAXIMIZE, false, {}},
        {"restore while minimised", SC_RESTORE, true, {SC_RESTORE}},
        {"size greyed while minimised", SC_SIZE, true, {}},
        {"no such item", 0x1234, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is set afresh for each case, since the choice in an earlier one may have
        // minimised the window. It comes before the log is cleared, so that its own messages are
        // not counted.
        ShowWindow(hwnd, c.minimizedFirst ? SW_MINIMIZE : SW_RESTORE);
        MessageLog().clear();
        // The choice is armed before the click, because the popup takes it at the moment it opens.
        // A greyed or absent item must then yield no command at all.
        plat_test::ChooseFromNextPopup(c.choice);
        plat::coreMouse(hwnd, WM_RBUTTONUP, 5, 5);
        plat_test::PumpMessages();
        EXPECT_EQ(SystemCommands(), c.expected);
    }
    // The loop compares only the commands that arrive. This last round checks that such a command
    // also takes effect on the window.
    ShowWindow(hwnd, SW_RESTORE);
    plat_test::ChooseFromNextPopup(SC_MINIMIZE);
    plat::coreMouse(hwnd, WM_RBUTTONUP, 5, 5);
    plat_test::PumpMessages();
    EXPECT_TRUE(IsIconic(hwnd)) << "the command was carried out";
}

TEST_F(DefProcTest, KeysThatOpenTheSystemMenu) {
    struct Case {
        const char* name;
        UINT message;
        WORD key;
        bool shift;
        bool opens;
    };
    const Case cases[] = {
        {"Shift+F10", WM_KEYDOWN, VK_F10, true, true},
        {"F10 alone", WM_KEYDOWN, VK_F10, false, false},
        {"Menu key", WM_KEYDOWN, VK_APPS, false, true},
        {"Alt+Space", WM_SYSKEYDOWN, VK_SPACE, false, true},
        {"Space alone", WM_KEYDOWN, VK_SPACE, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageLog().clear();
        // A choice is armed even for keys that must not open the menu: if one did, kAppended would
        // be logged and the case would fail.
        plat_test::ChooseFromNextPopup(kAppended);
        plat::coreKey(hwnd, c.message, c.key, c.shift);
        plat_test::PumpMessages();
        EXPECT_EQ(SystemCommands(),
                  c.opens ? std::vector<WPARAM>{kAppended} : std::vector<WPARAM>{});
        plat_test::ChooseFromNextPopup(0);  // disarm what was not taken
        // The right click is sure to open the menu, so the zero armed above is used up here and
        // does not meet the popup of the next case.
        plat::coreMouse(hwnd, WM_RBUTTONUP, 1, 1);
        plat_test::PumpMessages();
    }
}

// Each key keeps the Shift state it was pressed with: a Shift release
// queued behind F10 does not turn Shift+F10 into F10, nor a Shift press
// queued behind F10 turn F10 into Shift+F10.
TEST_F(DefProcTest, ShiftStateTravelsWithEachKey) {
    // One key event as it is queued; shift is the state that travels with it.
    struct Step {
        UINT message;
        WORD key;
        bool shift;
    };
    struct Case {
        const char* name;
        std::vector<Step> keys;
        bool opens;
    };
    const Case cases[] = {
        {"Shift down, F10 down, Shift up, then dispatch",
         {{WM_KEYDOWN, VK_SHIFT, true}, {WM_KEYDOWN, VK_F10, true}, {WM_KEYUP, VK_SHIFT, false}},
         true},
        {"F10 down, Shift down, then dispatch",
         {{WM_KEYDOWN, VK_F10, false}, {WM_KEYDOWN, VK_SHIFT, true}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageLog().clear();
        plat_test::ChooseFromNextPopup(kAppended);
        // All keys are queued before any is dispatched. In the first case Shift is already up
        // again when F10 is handled, so a look at the current state would give the wrong answer.
        for (const Step& k : c.keys) plat::coreKey(hwnd, k.message, k.key, k.shift);
        plat_test::PumpMessages();
        EXPECT_EQ(SystemCommands(),
                  c.opens ? std::vector<WPARAM>{kAppended} : std::vector<WPARAM>{});
        plat_test::ChooseFromNextPopup(0);
        plat::coreMouse(hwnd, WM_RBUTTONUP, 1, 1);
        plat_test::PumpMessages();
    }
}

TEST_F(DefProcTest, RightClickOutsideTheClientAreaOpensNothing) {
    // With a choice armed, a menu opened by mistake would show itself as a logged SC_MINIMIZE.
    plat_test::ChooseFromNextPopup(SC_MINIMIZE);
    // Client x runs from 0 to 141, so 142 and -1 are the nearest points outside on either side.
    plat::coreMouse(hwnd, WM_RBUTTONUP, 142, 10);  // the client area is 142 wide
    plat::coreMouse(hwnd, WM_RBUTTONUP, -1, 10);
    plat_test::PumpMessages();
    EXPECT_TRUE(SystemCommands().empty());
}

TEST_F(DefProcTest, SessionQueryIsAgreed) {
    // The default procedure is called directly, so no handler of the test can supply the answer.
    EXPECT_EQ(DefWindowProc(hwnd, WM_QUERYENDSESSION, 0, 0), TRUE);
}

}  // namespace
