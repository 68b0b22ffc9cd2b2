// The window manager's close button on an option dialog: it closes the
// dialog as its OK button does, and only that dialog. Escape, the cancel
// id and a plain close message still change nothing.
#include "dialogs/dialogs.h"
#include "dialogs_fixture.h"
#include "platform/core/events.h"

namespace {

struct DialogCase {
    const char* name;
    UINT menu;
};

const DialogCase kDialogs[] = {
    {"Controls", IDM_CONTROLS},
    {"Colours", IDM_COLORS},
    {"About", IDM_ABOUT},
};

class DialogCloseRequestTest : public DialogTest {};

TEST_F(DialogCloseRequestTest, CloseButtonClosesTheDialogAsOkDoes) {
    for (const DialogCase& c : kDialogs) {
        SCOPED_TRACE(c.name);
        HWND other = Open(c.menu);
        HWND dialog = Open(c.menu);
        plat::coreCloseRequested(dialog);
        plat_test::PumpMessages();
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_TRUE(IsWindow(other)) << "the other dialog stays";
        EXPECT_TRUE(IsWindow(window)) << "the gauge stays";
        DestroyWindow(other);
    }
}

TEST_F(DialogCloseRequestTest, ChoicesMadeBeforeTheCloseButtonStand) {
    HWND dialog = Open(IDM_CONTROLS);
    plat_test::ChooseComboEntry(GetDlgItem(dialog, IDC_INTERVAL), 4);  // "5"
    plat::coreCloseRequested(dialog);
    plat_test::PumpMessages();
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(GetSampleInterval(), 5);
    EXPECT_EQ(plat_test::TimerPeriod(window, SAMPLE_TIMER), 5000);
}

TEST_F(DialogCloseRequestTest, EscapeCancelAndCloseMessageStillCloseNothing) {
    for (const DialogCase& c : kDialogs) {
        SCOPED_TRACE(c.name);
        HWND dialog = Open(c.menu);
        plat_test::PressKey(VK_ESCAPE);
        SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        SendMessage(dialog, WM_CLOSE, 0, 0);
        plat_test::PumpMessages();
        EXPECT_TRUE(IsWindow(dialog));
        DestroyWindow(dialog);
    }
}

// The gauge itself has no OK button: its close button closes it as
// before, by the close command.
TEST_F(DialogCloseRequestTest, TheGaugesCloseButtonStillClosesTheGauge) {
    plat::coreCloseRequested(window);
    plat_test::PumpMessages();
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
