// Shared by the option dialogs' tests: the main window as start-up makes
// it, and dialogs opened from its system menu.
#pragma once

#include <set>
#include <string>

#include "program_harness.h"
#include "resources/resource_ids.h"

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::StartClean();
        window = harness::StartMainWindow();
        plat_test::PumpMessages();
    }

    // The top-level windows the main window owns.
    std::set<HWND> Owned() const {
        std::set<HWND> owned;
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            if (GetWindow(w, GW_OWNER) == window) owned.insert(w);
        return owned;
    }

    // Chooses the menu entry and returns the dialog it opened, painted.
    HWND Open(UINT menuId) {
        const std::set<HWND> before = Owned();
        SendMessage(window, WM_SYSCOMMAND, menuId, 0);
        HWND opened = 0;
        for (HWND w : Owned())
            if (!before.count(w)) opened = w;
        EXPECT_NE(opened, 0) << "menu " << menuId << " opened nothing";
        plat_test::PumpMessages();
        return opened;
    }

    static plat_test::ControlInfo Read(HWND dialog, int id) {
        plat_test::ControlInfo info;
        EXPECT_TRUE(plat_test::ReadControl(GetDlgItem(dialog, id), &info)) << "no control " << id;
        return info;
    }

    // A command as a control sends it.
    static void Command(HWND dialog, int id, WORD code) {
        SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id),
                    MAKELPARAM(GetDlgItem(dialog, id), code));
    }

    HWND window = 0;
};
