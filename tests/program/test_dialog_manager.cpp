// The dialog manager on the headless backend: dialogs built from the
// program's templates, their messages, and the controls' behaviour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ctl3d.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "resources/resource_ids.h"

namespace {

struct DialogMessage {
    HWND dialog;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<DialogMessage> g_log;
// The procedure's answer to WM_INITDIALOG: TRUE lets the dialog manager set the focus, FALSE keeps
// it from doing so. Change it before Open, since the message arrives while the dialog is being
// created.
BOOL g_initResult = TRUE;

// Logs every message it gets, so tests look for one kind and do not count the whole log. FALSE for
// everything but WM_INITDIALOG leaves the default handling in force, such as turning WM_CLOSE into
// a cancel command.
BOOL RecordingDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    g_log.push_back(DialogMessage{dialog, message, wParam, lParam});
    return message == WM_INITDIALOG ? g_initResult : FALSE;
}

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

constexpr HINSTANCE kInstance = 1;

class DialogManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat_test::Reset();
        // Left, right, top, bottom. Set before the parent is created, so that its client area
        // begins at 100 + 4 = 104 and 50 + 23 = 73, the numbers on which the layout tests rely.
        plat_test::SetFrameExtents(4, 4, 23, 4);
        g_log.clear();
        g_initResult = TRUE;
        WNDCLASS wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = kInstance;
        wc.lpszClassName = "Parent";
        ASSERT_TRUE(RegisterClass(&wc));
        // Client area at (104, 73) on the screen.
        parent = CreateWindow("Parent", "Gauge", WS_CAPTION | WS_VISIBLE, 100, 50, 150, 75, 0, 0,
                              kInstance, nullptr);
        ASSERT_TRUE(parent);
    }

    // Returns 0 without reporting a failure, since one test asks for a dialog that cannot be made.
    // Tests that need the dialog check the handle themselves.
    HWND Open(const char* name) { return CreateDialog(kInstance, name, parent, RecordingDialog); }

    // Gives copies in order of arrival, from all dialogs together; the dialog field tells them
    // apart.
    std::vector<DialogMessage> Messages(UINT message) const {
        std::vector<DialogMessage> found;
        for (const auto& m : g_log)
            if (m.message == message) found.push_back(m);
        return found;
    }

    // A control that cannot be read marks the test as failed but does not stop it; the caller then
    // gets the info as it was constructed.
    static plat_test::ControlInfo Read(HWND control) {
        plat_test::ControlInfo info;
        EXPECT_TRUE(plat_test::ReadControl(control, &info)) << "no control " << control;
        return info;
    }

    HWND parent = 0;
};

TEST_F(DialogManagerTest, TemplateIsLaidOutInDialogUnitsAtTheParentsClientOrigin) {
    HWND dialog = Open("Color");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetParent(dialog), parent);
    char text[64];
    GetWindowText(dialog, text, sizeof text);
    EXPECT_STREQ(text, "WEXA Color Controls");

    // 119 x 96 units with the 6 x 13 headless font: x * 6 / 4, y * 13 / 8,
    // the client area's origin on the parent's.
    RECT client, window;
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &window);
    // 119 * 6 / 4 is 178.5 and is cut to 178; 96 * 13 / 8 is exactly 156.
    EXPECT_EQ(client.right, 178);
    EXPECT_EQ(client.bottom, 156);
    // The window's rectangle includes the frame, so it starts left of and above the parent's
    // client origin, at (100, 50).
    EXPECT_EQ(window.left, 104 - 4);
    EXPECT_EQ(window.top, 73 - 23);

    // The preview, 31 x 16 units at (44, 36), edge by edge.
    HWND previewWindow = GetDlgItem(dialog, IDC_PREVIEW);
    plat_test::ControlInfo preview = Read(previewWindow);
    EXPECT_EQ(preview.kind, "blackframe");
    // Each edge is converted and cut by itself: left 44 * 6 / 4 = 66, top 36 * 13 / 8 = 58, right
    // 75 * 6 / 4 = 112, bottom 52 * 13 / 8 = 84. The size follows from the edges: 46 x 26.
    EXPECT_EQ(preview.rect.left, 66);
    EXPECT_EQ(preview.rect.top, 58);
    EXPECT_EQ(preview.rect.right, 112);
    EXPECT_EQ(preview.rect.bottom, 84);
    RECT previewClient;
    GetClientRect(previewWindow, &previewClient);
    EXPECT_EQ(previewClient.right, 46);
    EXPECT_EQ(previewClient.bottom, 26);
    EXPECT_EQ(GetDlgCtrlID(previewWindow), IDC_PREVIEW);
    EXPECT_EQ(GetParent(previewWindow), dialog);
}

TEST_F(DialogManagerTest, ANewFrameGrowsAroundTheDialogsClientArea) {
    HWND dialog = Open("Color");
    ASSERT_TRUE(dialog);
    // Left, right, top, bottom again, each different from the others, so that two extents mixed up
    // would show in the sums below.
    plat_test::ReportFrameExtents(dialog, 1, 2, 20, 5);
    RECT client, window;
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &window);
    EXPECT_EQ(client.right, 178) << "the template's size";
    EXPECT_EQ(client.bottom, 156);
    EXPECT_EQ(window.left, 104 - 4) << "the whole dialog stays where it was";
    EXPECT_EQ(window.top, 73 - 23);
    // 100 + 1 + 178 + 2 = 281, and for the bottom 50 + 20 + 156 + 5 = 231: the top left corner
    // stays, and the client area keeps its size inside the new frame.
    EXPECT_EQ(window.right, 104 - 4 + 1 + 178 + 2);
    EXPECT_EQ(window.bottom, 73 - 23 + 20 + 156 + 5);
}

// A drop-down list's template height includes its list; closed, the box
// is a line of the 13-pixel font plus its border.
TEST_F(DialogManagerTest, ClosedComboBoxIsOneLineHigh) {
    HWND dialog = Open("Control");
    HWND combo = GetDlgItem(dialog, IDC_INTERVAL);  // 93, 18, 87 x 30 units
    RECT r;
    GetClientRect(combo, &r);
    // Left is 93 * 6 / 4 = 139 after cutting and right is 180 * 6 / 4 = 270, giving 131.
    // Converting the width alone, 87 * 6 / 4, would give 130.
    EXPECT_EQ(r.right, 270 - 139);  // edges mapped one by one
    // 13 pixels of font and 8 around it. The template's full 30 units would reach from 29 to 78,
    // which is 49 pixels.
    EXPECT_EQ(r.bottom, 21);
    plat_test::ControlInfo info = Read(combo);
    EXPECT_EQ(info.rect.top, 29);
    EXPECT_EQ(info.rect.bottom, 50);
}

TEST_F(DialogManagerTest, UnknownTemplateOrNoProcedureMakesNoDialog) {
    int before = plat_test::WindowCount();
    EXPECT_EQ(Open("NoSuchDialog"), 0);
    EXPECT_EQ(CreateDialog(kInstance, "Color", parent, nullptr), 0);
    // The failed calls must not leave a window behind, neither a dialog nor any of its controls.
    EXPECT_EQ(plat_test::WindowCount(), before);
}

TEST_F(DialogManagerTest, EveryCallMakesAFurtherDialog) {
    HWND first = Open("Copyright");
    HWND second = Open("Copyright");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Both buttons carry the same id, which is looked up within one dialog only, so the two
    // handles must differ.
    EXPECT_NE(GetDlgItem(first, IDC_ABOUT_OK), GetDlgItem(second, IDC_ABOUT_OK));
    EXPECT_TRUE(IsWindow(first));
}

TEST_F(DialogManagerTest, InitialisationComesWithTheControlsMadeAndDecidesTheFocus) {
    HWND dialog = Open("Control");
    ASSERT_TRUE(dialog);
    auto init = Messages(WM_INITDIALOG);
    ASSERT_EQ(init.size(), 1u);
    // The first tab stop in template order is the interval box.
    HWND interval = GetDlgItem(dialog, IDC_INTERVAL);
    // wParam names the control due to get the focus. That it is already a real window shows that
    // the controls exist before the procedure is asked.
    EXPECT_EQ(init[0].wParam, interval);
    EXPECT_EQ(GetFocus(), interval);

    // Has to come before the next Open, which asks the procedure while it runs.
    g_initResult = FALSE;
    HWND about = Open("Copyright");
    ASSERT_TRUE(about);
    EXPECT_NE(GetFocus(), GetDlgItem(about, IDC_ABOUT_OK));
}

TEST_F(DialogManagerTest, DialogsCloseWithTheirOwnerAndOnlyThen) {
    HWND a = Open("Color");
    HWND b = Open("Control");
    HWND bar = GetDlgItem(a, IDC_REAR_BAR);
    ASSERT_TRUE(a && b && bar);

    // Closing asks for cancel; the dialog decides, and this one ignores it.
    SendMessage(a, WM_CLOSE, 0, 0);
    // Read right after SendMessage, without pumping: closing reaches the procedure as a command
    // before the call returns.
    auto commands = Messages(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, IDCANCEL);
    EXPECT_TRUE(IsWindow(a));

    DestroyWindow(parent);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsWindow(b));
    EXPECT_FALSE(IsWindow(bar));
    EXPECT_FALSE(plat_test::ReadControl(bar, nullptr));
    // One for each dialog. The parent and the controls do not run RecordingDialog, so their own
    // destruction is not in the log.
    EXPECT_EQ(Messages(WM_DESTROY).size(), 2u);
}

TEST_F(DialogManagerTest, DestroyingADialogTakesItsControls) {
    HWND dialog = Open("Control");
    HWND ok = GetDlgItem(dialog, IDC_CONTROLS_OK);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(DestroyWindow(dialog));
    EXPECT_FALSE(IsWindow(ok));
    // The lookup goes through a dialog that is gone and must give 0, not the old handle.
    EXPECT_EQ(GetDlgItem(dialog, IDC_CONTROLS_OK), 0);
    EXPECT_TRUE(IsWindow(parent));
}

TEST_F(DialogManagerTest, ComboBoxKeepsItsListAndSelection) {
    HWND dialog = Open("Control");
    HWND combo = GetDlgItem(dialog, IDC_CAPTIONSELECT);
    ASSERT_TRUE(combo);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // The answer is the new entry's index, so the first gives 0 and the second 1.
    EXPECT_EQ(SendMessage(combo, CB_ADDSTRING, 0, PointerToLParam("First")), 0);
    EXPECT_EQ(SendMessage(combo, CB_ADDSTRING, 0, PointerToLParam("Second")), 1);
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 2);

    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    char text[32] = "";
    // The answer is the length without the closing null: 6 for "Second". Index 2, tried next, is
    // one past the last entry.
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 1, PointerToLParam(text)), 6);
    EXPECT_STREQ(text, "Second");
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 2, PointerToLParam(text)), CB_ERR);

    // An index outside the list clears the selection.
    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 5, 0), CB_ERR);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(Read(combo).selection, -1);
    // Setting a selection is no user choice: no notification.
    EXPECT_TRUE(Messages(WM_COMMAND).empty());
}

TEST_F(DialogManagerTest, ChoosingAnEntryNotifiesTheDialogEvenWhenItIsTheSameOne) {
    HWND dialog = Open("Control");
    HWND combo = GetDlgItem(dialog, IDC_GRAPHSELECT);
    SendMessage(combo, CB_ADDSTRING, 0, PointerToLParam("Only"));
    SendMessage(combo, CB_SETCURSEL, 0, 0);

    // Entry 0 is already selected, so neither of these choices changes anything, yet each must
    // notify: two commands in all.
    plat_test::ChooseComboEntry(combo, 0);
    plat_test::ChooseComboEntry(combo, 0);
    plat_test::ChooseComboEntry(combo, 1);  // not in the list: nothing
    auto commands = Messages(WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    for (const auto& c : commands) {
        EXPECT_EQ(c.dialog, dialog);
        EXPECT_EQ(c.wParam, IDC_GRAPHSELECT);
        EXPECT_EQ(LOWORD(c.lParam), combo);
        EXPECT_EQ(HIWORD(c.lParam), CBN_SELCHANGE);
    }
    // The choice of the missing entry 1 has neither notified nor disturbed the selection.
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(DialogManagerTest, RadioButtonsOfAGroupCheckOneAtATime) {
    HWND dialog = Open("Control");
    HWND line = GetDlgItem(dialog, IDC_LINE);
    HWND bar = GetDlgItem(dialog, IDC_BAR);
    EXPECT_TRUE(CheckDlgButton(dialog, IDC_LINE, 1));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LINE), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_BAR), 0u);

    plat_test::ClickControl(bar);
    EXPECT_FALSE(Read(line).checked);
    EXPECT_TRUE(Read(bar).checked);
    auto commands = Messages(WM_COMMAND);
    // Counts from the start of the test, so it also shows that CheckDlgButton sent no command;
    // only the click did.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, IDC_BAR);
    EXPECT_EQ(LOWORD(commands[0].lParam), bar);
    EXPECT_EQ(HIWORD(commands[0].lParam), BN_CLICKED);

    // Checks the last id given and unchecks the others from the first to the second, undoing the
    // click above.
    EXPECT_TRUE(CheckRadioButton(dialog, IDC_LINE, IDC_BAR, IDC_LINE));
    EXPECT_EQ(SendMessage(line, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(SendMessage(bar, BM_GETCHECK, 0, 0), 0);
}

TEST_F(DialogManagerTest, PushButtonsNotifyAndStaticsDoNot) {
    HWND dialog = Open("Control");
    plat_test::ClickControl(GetDlgItem(dialog, IDC_CONTROLS_OK));
    plat_test::ClickControl(GetDlgItem(dialog, IDC_CAPTION_LABEL));
    auto commands = Messages(WM_COMMAND);
    // Both controls were clicked; the single command has to be the push button's.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, IDC_CONTROLS_OK);
    EXPECT_EQ(HIWORD(commands[0].lParam), BN_CLICKED);
}

TEST_F(DialogManagerTest, ScrollBarKeepsRangeAndPositionAndNeverMovesItself) {
    HWND dialog = Open("Color");
    HWND bar = GetDlgItem(dialog, IDC_FRONT_BAR);
    // Start at -1 so that the zeros below must have been written by the call.
    int lo = -1, hi = -1;
    GetScrollRange(bar, SB_CTL, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);  // a scroll bar control starts with an empty range

    SetScrollRange(bar, SB_CTL, 0, 19, FALSE);
    GetScrollRange(bar, SB_CTL, &lo, &hi);
    EXPECT_EQ(hi, 19);
    // The answer is the previous position, here 0 and in the next call 7. Positions are kept
    // within the range: 25 becomes 19, and further down -4 becomes 0.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 7, TRUE), 0);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 25, TRUE), 7);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 19);
    SetScrollPos(bar, SB_CTL, -4, FALSE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);

    struct Case {
        // The thumb position travels in the low word of lParam only for the two thumb codes. For
        // the others it must be 0 even when one is given, as in the line rows with 9.
        int code, thumb, expectedLow;
    } cases[] = {
        {SB_LINEUP, 9, 0},   {SB_LINEDOWN, 9, 0},        {SB_PAGEUP, 0, 0},
        {SB_PAGEDOWN, 0, 0}, {SB_THUMBPOSITION, 12, 12}, {SB_THUMBTRACK, 5, 5},
        {SB_TOP, 0, 0},      {SB_BOTTOM, 0, 0},          {SB_ENDSCROLL, 0, 0},
    };
    for (const Case& c : cases) {
        g_log.clear();
        plat_test::ScrollRequest(bar, c.code, c.thumb);
        auto scrolls = Messages(WM_VSCROLL);
        ASSERT_EQ(scrolls.size(), 1u) << "code " << c.code;
        EXPECT_EQ(scrolls[0].wParam, c.code);
        EXPECT_EQ(LOWORD(scrolls[0].lParam), c.expectedLow) << "code " << c.code;
        EXPECT_EQ(HIWORD(scrolls[0].lParam), bar);
        // The procedure only logs the request, so the position stays at the 0 set above, even
        // after a thumb request for 12.
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0) << "code " << c.code;
    }
}

TEST_F(DialogManagerTest, ScrollPositionReachesThePictureOnlyWhenRedrawn) {
    HWND dialog = Open("Color");
    HWND bar = GetDlgItem(dialog, IDC_FRONT_BAR);
    SetScrollRange(bar, SB_CTL, 0, 19, TRUE);
    // Has the bar painted once, so that the first column read is a finished picture.
    plat_test::PumpMessages();
    // Reads the pixels down the middle of the bar, where a thumb at another height must show.
    auto column = [&] {
        RECT r;
        GetClientRect(bar, &r);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < r.bottom; ++y)
            pixels.push_back(plat_test::WindowPixel(bar, r.right / 2, y));
        return pixels;
    };
    const auto atTop = column();
    SetScrollPos(bar, SB_CTL, 19, FALSE);
    EXPECT_EQ(column(), atTop);
    // The stored position is already 19, so a changed picture can only come from the redraw.
    SetScrollPos(bar, SB_CTL, 19, TRUE);
    EXPECT_NE(column(), atTop);
}

TEST_F(DialogManagerTest, DialogProcedureSeesColourChangesAndPaint) {
    HWND dialog = Open("Color");
    // WM_PAINT comes only with the pumping, whereas the colour change below is sent directly and
    // logged at once.
    plat_test::PumpMessages();
    EXPECT_FALSE(Messages(WM_PAINT).empty());
    SendMessage(dialog, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(Messages(WM_SYSCOLORCHANGE).size(), 1u);
}

TEST_F(DialogManagerTest, TheLookFollowsTheDialogLookLibrary) {
    HWND flat = Open("Copyright");
    // The order matters: one dialog is made before the library is registered, one while it is, and
    // one after. The checks come after unregistering, so they also show that a dialog keeps the
    // look it was made with.
    Ctl3dRegister(kInstance);
    Ctl3dAutoSubclass(kInstance);
    HWND raised = Open("Copyright");
    Ctl3dUnregister(kInstance);
    HWND flatAgain = Open("Copyright");
    plat_test::PumpMessages();

    EXPECT_FALSE(plat_test::DialogLook3d(flat));
    EXPECT_TRUE(plat_test::DialogLook3d(raised));
    EXPECT_FALSE(plat_test::DialogLook3d(flatAgain));
    // The face: white when flat, gray with the three-dimensional look.
    EXPECT_EQ(plat_test::WindowPixel(flat, 2, 2), 0xFFFFFFu);
    EXPECT_EQ(plat_test::WindowPixel(raised, 2, 2), 0xC0C0C0u);
    // A button: raised edges (white above, gray below) only with the look.
    plat_test::ControlInfo ok = Read(GetDlgItem(raised, IDC_ABOUT_OK));
    // Taken from the raised dialog but used for the flat one as well, since both come from the
    // same template and have the same layout.
    int midX = (ok.rect.left + ok.rect.right) / 2;
    EXPECT_EQ(plat_test::WindowPixel(raised, midX, ok.rect.top + 2), 0xFFFFFFu);
    EXPECT_EQ(plat_test::WindowPixel(raised, midX, ok.rect.bottom - 3), 0x808080u);
    EXPECT_EQ(plat_test::WindowPixel(flat, midX, ok.rect.bottom - 3), 0xFFFFFFu);
    // The rectangle's bottom is exclusive, so bottom - 1 is the button's last row, its black
    // border; bottom - 3 above lies inside it.
    EXPECT_EQ(plat_test::WindowPixel(flat, midX, ok.rect.bottom - 1), 0x000000u);
}

TEST_F(DialogManagerTest, ControlsArePaintedOverWhatTheProcedureDrew) {
    HWND dialog = Open("Copyright");
    // The picture is made while messages are pumped, so pixels are read only afterwards.
    plat_test::PumpMessages();
    plat_test::ControlInfo ok = Read(GetDlgItem(dialog, IDC_ABOUT_OK));
    // The button's black border sits on the dialog's picture.
    EXPECT_EQ(plat_test::WindowPixel(dialog, (ok.rect.left + ok.rect.right) / 2, ok.rect.top),
              0x000000u);
}

}  // namespace
