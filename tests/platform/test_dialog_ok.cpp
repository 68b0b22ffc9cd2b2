// The window manager's close on a dialog presses the button its template
// names as OK, whatever the buttons read; without one, it asks the dialog
// to cancel.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/events.h"
#include "platform/core/program_module.h"
#include "platform/resource.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace {

#define BUTTON (WS_CHILD | WS_VISIBLE | WS_TABSTOP)
#define STYLE (WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME)

const DialogItemTemplate kItems[] = {
    {7, "BUTTON", BUTTON | BS_PUSHBUTTON, "OK", 4, 4, 40, 14},
    {8, "BUTTON", BUTTON | BS_DEFPUSHBUTTON, "&Done", 50, 4, 40, 14},
    {9, "STATIC", WS_CHILD | WS_VISIBLE, "Static", 4, 20, 40, 8},
};
const DialogResource kDialogs[] = {
    {"DONE", "Done", STYLE, 0, 0, 100, 40, 8, "MS Sans Serif", kItems, 3, 8},
    {"NOOK", "No OK", STYLE, 0, 0, 100, 40, 8, "MS Sans Serif", kItems, 3, 0},
    {"STATICOK", "Static OK", STYLE, 0, 0, 100, 40, 8, "MS Sans Serif", kItems, 3, 9},
};
const ResourceTable kResources = {nullptr, 0, kDialogs, 3, nullptr, 0, nullptr, 0};
const bool kStarted = (plat::setProgramModule({"DIALOGS.EXE", "dialogs", &kResources}), true);

std::vector<WPARAM> g_commands;

BOOL RecordingDialog(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) g_commands.push_back(wParam);
    return FALSE;
}

class DialogOkTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat_test::Reset();
        g_commands.clear();
    }
    void TearDown() override { plat_test::Reset(); }
};

TEST_F(DialogOkTest, CloseCommandsWhatTheTemplateNames) {
    const struct {
        const char* dialog;
        WPARAM command;
    } cases[] = {
        {"DONE", 8},             // the template's OK, though another button reads "OK"
        {"NOOK", IDCANCEL},      // no OK: the close asks to cancel
        {"STATICOK", IDCANCEL},  // a static text is no button to press
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        g_commands.clear();
        const HWND dialog = CreateDialog(1, c.dialog, 0, RecordingDialog);
        ASSERT_NE(dialog, 0);
        plat::coreCloseRequested(dialog);
        plat_test::PumpMessages();
        EXPECT_EQ(g_commands, std::vector<WPARAM>{c.command});
        DestroyWindow(dialog);
    }
}

}  // namespace
