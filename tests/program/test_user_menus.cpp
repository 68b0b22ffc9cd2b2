// Menus: the loaded OPTIONS bar, the system menu copy, appending and
// removing popups, item text and state, and that no menu leaks.
#include <cstring>

#include "resources/resource_ids.h"
#include "tests/platform/test_user_fixture.h"

namespace {

using MenusTest = UserTest;

// Drives the menu calls on real handles and checks what they return, what they leave in the menu
// and who owns a popup afterwards. The tests build or load a menu, change it by position or by
// command, then read it back, often through Text. Text fills its buffer with 'x' first, so an
// empty result has to come from a terminator the call wrote, and it checks the returned length
// against the string; maxCount must not exceed its 64 bytes. Where ownership matters, a test ends
// with MenuCount at zero, which holds only if each menu was destroyed directly or along with its
// owner.
std::string Text(HMENU menu, UINT item, UINT flags = MF_BYPOSITION, int maxCount = 64) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    const int n = GetMenuString(menu, item, buffer, maxCount, flags);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));
    return buffer;
}

TEST_F(MenusTest, SystemMenuIsTheWindowsOwnCopyWithTheStandardItems) {
    const HWND a = Make();
    const HWND b = Make();
    const HMENU menu = GetSystemMenu(a, FALSE);
    ASSERT_NE(menu, 0);
    EXPECT_EQ(GetSystemMenu(a, FALSE), menu) << "made once";
    EXPECT_NE(GetSystemMenu(b, FALSE), menu);

    struct Item {
        const char* text;
        UINT id;
        UINT state;
    };
    const Item expected[] = {
        {"&Restore", SC_RESTORE, 0},
        {"&Move", SC_MOVE, 0},
        {"&Size", SC_SIZE, 0},
        {"Mi&nimize", SC_MINIMIZE, 0},
        {"Ma&ximize", SC_MAXIMIZE, MF_GRAYED},
        {"", 0, MF_SEPARATOR},
        {"&Close", SC_CLOSE, 0},
    };
    ASSERT_EQ(GetMenuItemCount(menu), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Text(menu, i), expected[i].text);
        EXPECT_EQ(GetMenuItemID(menu, i), expected[i].id);
        EXPECT_EQ(GetMenuState(menu, i, MF_BYPOSITION), expected[i].state);
    }

    // WS_POPUP alone carries no WS_SYSMENU, so there is no system menu to copy and the handle is
    // 0.
    const HWND noSystemMenu = Make(0, 0, 50, 50, WS_POPUP);
    EXPECT_EQ(GetSystemMenu(noSystemMenu, FALSE), 0);
}

TEST_F(MenusTest, LoadedBarHoldsTheOptionsPopupInScriptOrder) {
    // The name is given in mixed case here and in capitals in the next test; both must find the
    // same resource.
    const HMENU bar = LoadMenu(kInstance, "Options");
    ASSERT_NE(bar, 0);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFF) << "a popup";
    const HMENU popup = GetSubMenu(bar, 0);
    ASSERT_NE(popup, 0);
    // For a popup the state carries the item count in its high byte: six items give 6 << 8 =
    // 0x600, with MF_POPUP in the low byte.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (6 << 8)));

    // The zeros are the two separators, which have no command id.
    const UINT ids[] = {IDM_CONTROLS, IDM_COLORS, 0, IDM_STAYONTOP, 0, IDM_ABOUT};
    ASSERT_EQ(GetMenuItemCount(popup), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(GetMenuItemID(popup, i), ids[i]) << i;
    EXPECT_EQ(Text(popup, IDM_STAYONTOP, MF_BYCOMMAND), "&Stay On Top");
    EXPECT_EQ(GetMenuState(popup, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(LoadMenu(kInstance, "NOSUCHMENU"), 0);
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_EQ(plat_test::MenuCount(), 0) << "the popup went with its bar";
}

TEST_F(MenusTest, PopupMovedToTheSystemMenuSurvivesItsRemovalFromTheBar) {
    const HWND hwnd = Make();
    const HMENU bar = LoadMenu(kInstance, "OPTIONS");
    const HMENU popup = GetSubMenu(bar, 0);
    const HMENU system = GetSystemMenu(hwnd, FALSE);

    char text[16] = "               ";
    // The count of 15 includes the terminator, leaving room for 14 characters; the text needs 11,
    // so it comes back whole.
    EXPECT_EQ(GetMenuString(bar, 0, text, 15, MF_BYPOSITION), 11);
    EXPECT_STREQ(text, "&Options...");
    // Appending comes before removing, so for a moment both menus list the popup. RemoveMenu then
    // only detaches it from the bar, leaving the system menu as its one owner.
    EXPECT_TRUE(AppendMenu(system, MF_POPUP, popup, text));
    EXPECT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));

    EXPECT_EQ(GetMenuItemCount(bar), 0);
    EXPECT_EQ(GetMenuItemCount(popup), 6) << "removed, not destroyed";
    // Seven standard items plus the popup make eight, which puts it at position 7.
    ASSERT_EQ(GetMenuItemCount(system), 8);
    EXPECT_EQ(GetSubMenu(system, 7), popup);
    EXPECT_EQ(Text(system, 7), "&Options...");
    // By command, an item inside the appended popup is found too.
    EXPECT_EQ(CheckMenuItem(system, IDM_STAYONTOP, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(popup, IDM_STAYONTOP, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);

    EXPECT_FALSE(RemoveMenu(bar, 0, MF_BYPOSITION)) << "nothing left to remove";
    EXPECT_FALSE(AppendMenu(system, MF_POPUP, 0x7777, "bogus")) << "not a menu";
    // The bar no longer lists the popup, so destroying it leaves the popup alone; the window's
    // destruction then takes the system menu and the popup inside it.
    DestroyMenu(bar);
    DestroyWindow(hwnd);
    EXPECT_EQ(plat_test::MenuCount(), 0) << "the system menu took the popup with it";
}

TEST_F(MenusTest, DeleteDestroysAPopupWhereRemoveKeepsIt) {
    const HMENU bar = CreateMenu();
    const HMENU kept = CreatePopupMenu();
    const HMENU gone = CreatePopupMenu();
    AppendMenu(kept, MF_STRING, 100, "a");
    AppendMenu(bar, MF_POPUP, kept, "Kept");
    AppendMenu(bar, MF_POPUP, gone, "Gone");
    EXPECT_EQ(plat_test::MenuCount(), 3);
    // Position 1 goes first, so the kept popup is still at position 0 for the removal below.
    EXPECT_TRUE(DeleteMenu(bar, 1, MF_BYPOSITION));
    // A count of -1 means the handle is no longer a menu; an empty popup would give 0.
    EXPECT_EQ(GetMenuItemCount(gone), -1);
    EXPECT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(kept), 1);
    DestroyMenu(bar);
    // Once removed, the popup has no owner to destroy it, so it needs its own call.
    DestroyMenu(kept);
    EXPECT_EQ(plat_test::MenuCount(), 0);
}

TEST_F(MenusTest, GetMenuStringCopiesAtMostOneLessThanTheCount) {
    const HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 100, "&Options...");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    struct Case {
        int maxCount;
        const char* text;
    };
    // The text is 11 characters long. A count of 12 just holds it with its terminator, 11 drops
    // the last dot, and 1 leaves room for the terminator alone.
    for (const Case& c : {Case{15, "&Options..."}, Case{12, "&Options..."}, Case{11, "&Options.."},
                          Case{2, "&"}, Case{1, ""}}) {
        SCOPED_TRACE(c.maxCount);
        EXPECT_EQ(Text(menu, 0, MF_BYPOSITION, c.maxCount), c.text);
        EXPECT_EQ(Text(menu, 100, MF_BYCOMMAND, c.maxCount), c.text);
    }
    char untouched[4] = "abc";
    // With a count of 0 not even a terminator is written, so the buffer keeps its old contents.
    EXPECT_EQ(GetMenuString(menu, 0, untouched, 0, MF_BYPOSITION), 0);
    EXPECT_STREQ(untouched, "abc");
    EXPECT_EQ(Text(menu, 1), "") << "a separator has no text";
    EXPECT_EQ(Text(menu, 5), "") << "no such item";
}

TEST_F(MenusTest, CheckAndEnableReturnThePreviousState) {
    const HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 100, "item");
    EXPECT_EQ(CheckMenuItem(menu, 100, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 100, MF_BYCOMMAND | MF_CHECKED), MF_CHECKED);
    // Position 0 and command 100 name the same item, so the check set by command is seen and
    // cleared by position.
    EXPECT_EQ(CheckMenuItem(menu, 0, MF_BYPOSITION | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(GetMenuState(menu, 100, MF_BYCOMMAND), 0u);
    // An unknown item gives -1 here, while GetMenuState below reports it as 0xFFFF.
    EXPECT_EQ(CheckMenuItem(menu, 999, MF_BYCOMMAND | MF_CHECKED), -1);

    EXPECT_EQ(EnableMenuItem(menu, 100, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(menu, 100, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(menu, 100, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), 0xFFFFu);
}

}  // namespace

namespace {

// While a popup is held open its loop gives each window its due ticks,
// one per timer and pass however late they are, and nothing else of the
// queue; the item chosen at the end still comes as the command.
TEST_F(MenusTest, AHeldPopupDispatchesDueTicksOncePerTimerAndPass) {
    const HWND a = Make();
    const HWND b = Make();
    ShowWindow(a, SW_SHOWNORMAL);
    SetTimer(a, 1, 1000, nullptr);
    SetTimer(b, 7, 500, nullptr);
    PostMessage(a, WM_USER, 0, 0);
    const HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 200, "&Go");

    std::vector<std::pair<size_t, size_t>> ticksPerPass;
    // The hold must be set up before TrackPopupMenu, which runs this callback once per pass.
    // Returning true keeps the popup open for another pass; false lets it close.
    plat_test::HoldNextPopup([&] {
        ticksPerPass.emplace_back(For(a, WM_TIMER).size(), For(b, WM_TIMER).size());
        if (ticksPerPass.size() == 3) {
            // The choice is put in place before the hold ends, so the popup closes with item 200
            // picked.
            plat_test::ChooseFromNextPopup(200);
            return false;
        }
        // After the first 1000 ms the 500 ms timer is two periods late, and after the next 5000 ms
        // the two timers are five and ten periods late.
        plat_test::AdvanceClockMs(ticksPerPass.size() == 1 ? 1000 : 5000);
        return true;
    });
    TrackPopupMenu(menu, 0, 0, 0, 0, a, nullptr);

    using Counts = std::vector<std::pair<size_t, size_t>>;
    // Totals are cumulative: each timer gains one tick per pass, however many periods had gone by.
    EXPECT_EQ(ticksPerPass, (Counts{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(For(b, WM_TIMER)[0].wParam, 7u);
    EXPECT_TRUE(For(a, WM_USER).empty()) << "posted messages wait for the queue";
    plat_test::PumpMessages();
    EXPECT_EQ(For(a, WM_USER).size(), 1u);
    ASSERT_EQ(For(a, WM_COMMAND).size(), 1u);
    EXPECT_EQ(For(a, WM_COMMAND)[0].wParam, 200u);
    DestroyMenu(menu);
}

}  // namespace
