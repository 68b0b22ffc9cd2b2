// WinMain: the hand-over to a running copy, the start-up order as the
// platform shows it, and a run of the never-waiting loop to its end.
#include <string>

#include "platform/ctl3d.h"
#include "program_harness.h"
#include "resources/resource_ids.h"

namespace {

class WinMainRun : public ::testing::Test {
protected:
    void SetUp() override { harness::StartClean(); }
};

TEST_F(WinMainRun, ASecondCopyOnlyFocusesTheFirstCopysHighestWindow) {
    // The first copy (instance 7): its main window and an option dialog
    // above it, then a window of some other program on top of both.
    HWND firstMain = harness::PlainWindow(150, 75, 7);
    HWND firstDialog = harness::PlainWindow(100, 60, 7, firstMain, WS_POPUP);
    HWND other = harness::PlainWindow(80, 40, 9);
    SetFocus(other);
    harness::WriteIni("[Controls]\nSampleInterval=7\nStayOnTop=1\n");
    const int windows = plat_test::WindowCount();
    RECT mainBefore;
    GetWindowRect(firstMain, &mainBefore);

    EXPECT_EQ(WinMain(8, 7, "", SW_SHOWNORMAL), 0);

    EXPECT_EQ(GetFocus(), firstDialog);
    EXPECT_EQ(plat_test::WindowCount(), windows);
    EXPECT_EQ(plat_test::TimerCount(), 0);
    EXPECT_TRUE(plat_test::MessageBoxes().empty());
    EXPECT_EQ(GetSampleInterval(), 1);  // the settings file was not read
    EXPECT_EQ(Position.StayOnTop, 0);
    // No class was registered.
    EXPECT_EQ(CreateWindow("WEXAWClass", "x", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 8, nullptr), 0);
    RECT mainAfter;
    GetWindowRect(firstMain, &mainAfter);
    EXPECT_EQ(mainAfter.left, mainBefore.left);
    EXPECT_EQ(mainAfter.right, mainBefore.right);
}

TEST_F(WinMainRun, ASecondCopyWithNoMatchingWindowDoesNothing) {
    HWND other = harness::PlainWindow(80, 40, 9);
    SetFocus(other);
    EXPECT_EQ(WinMain(8, 7, "", SW_SHOWNORMAL), 0);
    EXPECT_EQ(GetFocus(), other);
    EXPECT_EQ(plat_test::WindowCount(), 1);
    EXPECT_EQ(plat_test::TimerCount(), 0);
}

// With no timer free, the box shows while the window is still hidden;
// what start-up has done by then, and what it does after, is visible.
TEST_F(WinMainRun, StartUpOrderWithNoFreeTimer) {
    plat_test::SetFrameExtents(4, 4, 23, 4);
    plat_test::SetTimerLimit(0);
    plat_test::SetFreeSpace(uint64_t(64) << 20);

    HWND seenInBox = 0;
    std::string titleInBox;
    RECT rectInBox = {};
    int systemItemsInBox = 0;
    plat_test::SetModalHook([&](HWND box) {
        seenInBox = plat_test::MessageBoxes().back().owner;
        titleInBox = harness::Title(seenInBox);
        GetWindowRect(seenInBox, &rectInBox);
        systemItemsInBox = GetMenuItemCount(GetSystemMenu(seenInBox, FALSE));
        plat_test::DismissMessageBox(box);
    });

    HWND main = 0;
    int idlePasses = 0;
    plat_test::SetIdleHook([&] {
        if (++idlePasses == 1) {
            main = harness::TopWindowOf(harness::kInstance);
            PostMessage(main, WM_CLOSE, 0, 0);
        }
    });

    EXPECT_EQ(WinMain(harness::kInstance, 0, "", SW_SHOWNORMAL), 0);

    ASSERT_EQ(plat_test::MessageBoxes().size(), 1u);
    const plat_test::MessageBoxRecord& box = plat_test::MessageBoxes()[0];
    EXPECT_EQ(box.text, "No Free Timers.");
    EXPECT_EQ(box.caption, "WEXA");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONHAND | MB_OK));
    EXPECT_FALSE(box.ownerVisible);
    EXPECT_EQ(box.owner, seenInBox);
    EXPECT_EQ(main, seenInBox);

    // By the box: created at the default placement, the popup moved, the
    // caption not yet painted.
    EXPECT_EQ(titleInBox, "Sindravel");
    EXPECT_EQ(rectInBox.left, 0);
    EXPECT_EQ(rectInBox.top, 0);
    EXPECT_EQ(rectInBox.right, 150);
    EXPECT_EQ(rectInBox.bottom, 75);
    EXPECT_GE(systemItemsInBox, 2);

    // After it: shown, sampled and painted, then the loop, then closed.
    EXPECT_EQ(idlePasses, 1);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(Position.Width, 150);
    EXPECT_EQ(Position.Height, 75);
    EXPECT_EQ(History[HistoryHead].value, 0.0f);  // the start-up sample: full load
    EXPECT_EQ(HistoryHead, 1);
    // The class stays registered under its name.
    EXPECT_NE(CreateWindow("WEXAWClass", "probe", WS_OVERLAPPED, 0, 0, 60, 40, 0, 0,
                           harness::kInstance, nullptr),
              0);
}

TEST_F(WinMainRun, StartsWithTheDefaultsAndSamplesEveryTick) {
    plat_test::SetFrameExtents(4, 4, 23, 4);
    plat_test::SetFreeSpace(uint64_t(64) << 20);

    struct Seen {
        HWND window = 0;
        std::string title;
        RECT rect = {}, client = {};
        int period = 0;
        bool visible = false, topmost = true;
        UINT check = 0;
        int16_t y = -1;
        float value = -1;
    } atFirstPass;
    float valueAfterTick = -1;
    uint32_t peakAfterTick = 0;

    int passes = 0;
    plat_test::SetIdleHook([&] {
        ++passes;
        if (passes == 1) {
            Seen& s = atFirstPass;
            s.window = harness::TopWindowOf(harness::kInstance);
            s.title = harness::Title(s.window);
            GetWindowRect(s.window, &s.rect);
            GetClientRect(s.window, &s.client);
            s.period = plat_test::TimerPeriod(s.window, SAMPLE_TIMER);
            s.visible = IsWindowVisible(s.window);
            s.topmost = plat_test::IsTopmost(s.window);
            s.check = GetMenuState(OptionsPopup, IDM_STAYONTOP, MF_BYCOMMAND) & MF_CHECKED;
            s.value = History[HistoryHead].value;
            s.y = History[HistoryHead].y;
        } else if (passes == 500) {
            plat_test::AdvanceClockMs(1000);  // the first tick is due
        } else if (passes == 501) {
            valueAfterTick = History[HistoryHead].value;
            peakAfterTick = PeakRate;
            PostMessage(atFirstPass.window, WM_CLOSE, 0, 0);
        }
    });

    EXPECT_EQ(WinMain(harness::kInstance, 0, "", SW_SHOWNORMAL), 0);

    const Seen& s = atFirstPass;
    EXPECT_EQ(s.title, "65536KB VM Free");
    EXPECT_EQ(s.rect.left, 0);
    EXPECT_EQ(s.rect.top, 0);
    EXPECT_EQ(s.rect.right, 150);
    EXPECT_EQ(s.rect.bottom, 75);
    EXPECT_EQ(s.client.right, 142);
    EXPECT_EQ(s.client.bottom, 48);
    EXPECT_EQ(s.period, 1000);
    EXPECT_TRUE(s.visible);
    EXPECT_FALSE(s.topmost);
    EXPECT_EQ(s.check, 0u);
    EXPECT_EQ(s.value, 0.0f);
    EXPECT_EQ(s.y, 0);
    EXPECT_TRUE(plat_test::MessageBoxes().empty());
    EXPECT_EQ(plat_test::WindowPixel(s.window, 0, 0), 0xFFFFFFFFu);  // gone after close

    // Every loop pass counts: some 500 passes (and the few that found a
    // message) in the tick's second, a new peak, so the tick is fully idle.
    EXPECT_EQ(valueAfterTick, 200.0f);
    EXPECT_GE(peakAfterTick, 500u);
    EXPECT_LE(peakAfterTick, 510u);
}

TEST_F(WinMainRun, StayOnTopFromTheSettingsFile) {
    harness::WriteIni("[Controls]\nStayOnTop=5\n");
    HWND main = 0;
    bool topmost = false;
    UINT check = 0;
    plat_test::SetIdleHook([&] {
        if (main) return;
        main = harness::TopWindowOf(harness::kInstance);
        topmost = plat_test::IsTopmost(main);
        check = GetMenuState(OptionsPopup, IDM_STAYONTOP, MF_BYCOMMAND) & MF_CHECKED;
        PostMessage(main, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(WinMain(harness::kInstance, 0, "", SW_SHOWNORMAL), 0);
    EXPECT_TRUE(topmost);
    EXPECT_EQ(check, static_cast<UINT>(MF_CHECKED));
}

TEST_F(WinMainRun, MinimisedStartPaintsTheFramedIcon) {
    HWND main = 0;
    bool iconic = false;
    uint32_t corners[4] = {};
    plat_test::SetIdleHook([&] {
        if (main) return;
        main = harness::TopWindowOf(harness::kInstance);
        iconic = IsIconic(main);
        corners[0] = plat_test::WindowPixel(main, 0, 0);
        corners[1] = plat_test::WindowPixel(main, 31, 0);
        corners[2] = plat_test::WindowPixel(main, 0, 31);
        corners[3] = plat_test::WindowPixel(main, 31, 31);
        PostMessage(main, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(WinMain(harness::kInstance, 0, "-iconic", SW_SHOWMINIMIZED), 0);
    EXPECT_TRUE(iconic);
    EXPECT_EQ(corners[0], harness::kFrameGray);
    EXPECT_EQ(corners[1], harness::kFrameGray);
    EXPECT_EQ(corners[2], harness::kWhite);
    EXPECT_EQ(corners[3], harness::kWhite);
}

}  // namespace
