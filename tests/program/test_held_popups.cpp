// A system menu or a drop-down list held open: the ticks go on inside it
// (sample, paint, caption), the idle count stands still meanwhile, a choice
// still arrives, a warning from a tick closes the menu and shows its box,
// and the end of the session is not held up.
#include <fstream>
#include <string>
#include <vector>

#include "dialogs_fixture.h"
#include "platform/core/core_service.h"
#include "platform/kernel.h"
#include "settings/settings_file.h"

namespace {

class HeldPopup : public DialogTest {
protected:
    // The system menu, as the Menu key opens it.
    void OpenSystemMenu() {
        SendMessage(window, WM_KEYDOWN, VK_APPS, 0);
        plat_test::PumpMessages();
    }
};

TEST_F(HeldPopup, TicksSamplePaintAndCaptionWhileTheMenuIsOpen) {
    // A first tick with many idle passes sets the peak; then some passes
    // are counted before the menu opens.
    IdleCount = 1000;
    plat_test::AdvanceClockMs(1000);
    plat_test::PumpMessages();
    ASSERT_EQ(PeakRate, 1000u);
    IdleCount = 500;
    const uint8_t headAtOpen = HistoryHead;
    const uint32_t idleColumn = plat_test::WindowPixel(window, 149, 0);

    struct Seen {
        uint8_t head;
        float value;
        std::string title;
        uint32_t top;
    };
    std::vector<Seen> seen;
    uint64_t freeBytes = 40u << 20;
    plat_test::HoldNextPopup([&] {
        if (HistoryHead != headAtOpen)
            seen.push_back(Seen{HistoryHead, History[HistoryHead].value, harness::Title(window),
                                plat_test::WindowPixel(window, 149, 0)});
        if (seen.size() == 3) {
            plat_test::ChooseFromNextPopup(IDM_STAYONTOP);
            return false;
        }
        freeBytes += 1u << 20;
        plat_test::SetFreeSpace(freeBytes);
        plat_test::AdvanceClockMs(1000);
        return true;
    });
    OpenSystemMenu();

    ASSERT_EQ(seen.size(), 3u);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].head, static_cast<uint8_t>(headAtOpen + 1 + i)) << "one sample a tick";
    // What was counted before the menu opened, then nothing: full load.
    EXPECT_FLOAT_EQ(seen[0].value, 100.0f);
    EXPECT_EQ(seen[1].value, 0.0f);
    EXPECT_EQ(seen[2].value, 0.0f);
    EXPECT_NE(seen[1].title, seen[2].title) << "the caption follows the figure";
    EXPECT_NE(seen[2].top, idleColumn) << "the full-load column is painted";

    // The choice made after those ticks still arrives.
    EXPECT_TRUE(plat_test::IsTopmost(window));
    EXPECT_EQ(Position.StayOnTop, 1);
    EXPECT_FALSE(plat_test::PopupOpen());
}

TEST_F(HeldPopup, AWarningFromATickInsideTheMenuShowsItsBoxAndClosesTheMenu) {
    int passes = 0;
    plat_test::HoldNextPopup([&] {
        ++passes;
        plat_test::ChooseFromNextPopup(IDM_STAYONTOP);
        plat_test::SetFreeResources(10, 90, 90);
        plat_test::AdvanceClockMs(1000);
        return true;
    });
    int boxWaits = 0;
    uint8_t headInBox = 0;
    plat_test::SetModalHook([&](HWND box) {
        // The box's own loop goes on ticking.
        if (++boxWaits <= 2) {
            plat_test::AdvanceClockMs(1000);
        } else {
            headInBox = HistoryHead;
            plat_test::DismissMessageBox(box);
        }
    });
    const uint8_t headAtOpen = HistoryHead;
    OpenSystemMenu();

    EXPECT_EQ(passes, 1) << "the menu closed when the box opened";
    ASSERT_EQ(plat_test::MessageBoxes().size(), 1u);
    EXPECT_EQ(plat_test::MessageBoxes()[0].text, "FSR below selected Threshold");
    EXPECT_EQ(plat_test::MessageBoxes()[0].owner, window);
    EXPECT_EQ(headInBox, static_cast<uint8_t>(headAtOpen + 3));
    EXPECT_FALSE(plat_test::PopupOpen());
    EXPECT_FALSE(plat_test::IsTopmost(window)) << "a closed menu chooses nothing";
}

TEST_F(HeldPopup, TicksGoOnWhileADropDownListIsOpen) {
    const HWND dialog = Open(IDM_CONTROLS);
    const HWND list = GetDlgItem(dialog, IDC_CAPTIONSELECT);
    plat_test::ClickControl(list);
    plat_test::PumpMessages();
    int ticks = 0;
    const uint8_t headAtOpen = HistoryHead;
    plat_test::HoldNextPopup([&] {
        if (HistoryHead != headAtOpen) ++ticks;
        if (ticks == 2) return false;
        plat_test::AdvanceClockMs(1000);
        return true;
    });
    plat_test::PressKey(VK_F4);
    plat_test::PumpMessages();

    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(HistoryHead, static_cast<uint8_t>(headAtOpen + 2));
    EXPECT_FALSE(plat_test::PopupOpen());
}

// A SIGTERM while the menu is open: the session ends at the next pass of
// the menu's loop, with the placement changed just before in the file.
TEST_F(HeldPopup, TheEndOfTheSessionIsNotHeldUpByAnOpenMenu) {
    EXPECT_EXIT(
        {
            bool requested = false;
            plat_test::HoldNextPopup([&] {
                // A pass after the request means the menu held the session up.
                if (requested) std::_Exit(3);
                plat_test::UserPlaceWindow(window, 33, 44, 140, 70);
                plat::requestEndSession();
                requested = true;
                return true;
            });
            OpenSystemMenu();
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream file(harness::IniFile());
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Horizontal=33"), std::string::npos) << text;
    EXPECT_NE(text.find("Width=140"), std::string::npos) << text;
}

}  // namespace
