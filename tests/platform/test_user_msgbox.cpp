// Message boxes: what is recorded, the place in the Z-order, the owner
// cut off from input, and the box's own loop that keeps timer ticks going.
#include "platform/core/events.h"
#include "tests/platform/test_user_fixture.h"

namespace {

using MessageBoxTest = UserTest;

TEST_F(MessageBoxTest, WithoutAHookTheBoxIsAnsweredAtOnceAndRecorded) {
    const HWND owner = Make();  // still hidden, as at start-up
    // Counted before the box opens, so that a box window left behind would show as one too many.
    const int windows = plat_test::WindowCount();
    EXPECT_EQ(MessageBox(owner, "No Free Timers.", "WEXA", MB_OK | MB_ICONHAND), IDOK);

    ASSERT_EQ(plat_test::MessageBoxes().size(), 1u);
    const auto& box = plat_test::MessageBoxes()[0];
    EXPECT_EQ(box.owner, owner);
    EXPECT_EQ(box.text, "No Free Timers.");
    EXPECT_EQ(box.caption, "WEXA");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONHAND));
    EXPECT_FALSE(box.ownerVisible);
    EXPECT_EQ(plat_test::WindowCount(), windows) << "the box window is gone";

    ShowWindow(owner, SW_SHOWNORMAL);
    MessageBox(owner, "FSR below selected Threshold", "WEXA", MB_OK | MB_ICONEXCLAMATION);
    // The owner's visibility is recorded per box as it was when that box opened: false in the
    // first record, true in this one.
    EXPECT_TRUE(plat_test::MessageBoxes()[1].ownerVisible);
}

TEST_F(MessageBoxTest, TimerTicksReenterWhileTheBoxIsOpenButTheIdleLoopDoesNot) {
    const HWND owner = Make();
    ShowWindow(owner, SW_SHOWNORMAL);
    const HWND other = Make();
    SetTimer(owner, 1, 1000, nullptr);
    int idle = 0;
    // Counts the program's own empty checks. The box's loop must wait through the modal hook
    // instead, so this stays at zero.
    plat_test::SetIdleHook([&] { ++idle; });

    int waits = 0;
    HWND seenBox = 0;
    std::vector<HWND> walkInside;
    // Runs each time the box's loop has nothing to do. Waits 1 to 3 each move the clock on by one
    // timer period and so give three ticks; wait 4 dismisses the box.
    plat_test::SetModalHook([&](HWND box) {
        seenBox = box;
        if (++waits == 1) {
            for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
                walkInside.push_back(h);
            // Input for the owner is held back; another window still gets it.
            plat::coreMouse(owner, WM_LBUTTONDOWN, 1, 1);
            plat::coreMouse(other, WM_LBUTTONDOWN, 1, 1);
        }
        if (waits <= 3) {
            plat_test::AdvanceClockMs(1000);
        } else {
            plat_test::DismissMessageBox(box);
        }
    });

    EXPECT_EQ(MessageBox(owner, "FSR below selected Threshold", "WEXA", MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(For(owner, WM_TIMER).size(), 3u) << "one tick per second waited";
    EXPECT_EQ(idle, 0);
    EXPECT_TRUE(For(owner, WM_LBUTTONDOWN).empty());
    EXPECT_EQ(For(other, WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(walkInside, (std::vector<HWND>{seenBox, other, owner})) << "the box is the highest";
    // The handle kept from inside the hook no longer leads to an owner once MessageBox has
    // returned.
    EXPECT_EQ(GetWindow(seenBox, GW_OWNER), 0) << "the box is gone";

    plat::coreMouse(owner, WM_LBUTTONDOWN, 1, 1);
    plat_test::PumpMessages();
    EXPECT_EQ(For(owner, WM_LBUTTONDOWN).size(), 1u) << "input flows again";
}

TEST_F(MessageBoxTest, ABoxOpenedFromATickInsideABoxIsAnsweredFirst) {
    const HWND owner = Make();
    ShowWindow(owner, SW_SHOWNORMAL);
    SetTimer(owner, 1, 1000, nullptr);
    std::vector<std::string> order;
    TestHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_TIMER) return false;
        // One record means that only the outer box has been opened. Opening the inner one makes it
        // two, so later ticks open no third box.
        if (plat_test::MessageBoxes().size() == 1) {
            MessageBox(h, "inner", "WEXA", MB_OK);
            order.push_back("inner returned");
        }
        *r = 0;
        return true;
    };
    plat_test::SetModalHook([&](HWND box) {
        // Records stay after a box is answered. With one record the outer box is waiting and gets
        // a tick; with two, whichever box is waiting is dismissed, first the inner and then, once
        // that has returned, the outer.
        if (plat_test::MessageBoxes().size() == 1) {
            plat_test::AdvanceClockMs(1000);  // the tick opens the inner box
            return;
        }
        // Holds for both boxes, since the inner one is opened with the window that got the tick,
        // which is the same owner.
        order.push_back(GetWindow(box, GW_OWNER) == owner ? "answer" : "?");
        plat_test::DismissMessageBox(box);
    });
    MessageBox(owner, "outer", "WEXA", MB_OK);
    order.push_back("outer returned");
    EXPECT_EQ(order,
              (std::vector<std::string>{"answer", "inner returned", "answer", "outer returned"}));
    EXPECT_EQ(plat_test::MessageBoxes().size(), 2u);
}

TEST_F(MessageBoxTest, QuitInsideTheBoxEndsItAndReachesTheOuterLoop) {
    const HWND owner = Make();
    int waits = 0;
    plat_test::SetModalHook([&](HWND box) {
        if (++waits == 1) {
            PostQuitMessage(4);
        } else {
            // Reached only if the quit message failed to end the box: the test then fails on the
            // count of waits instead of hanging.
            plat_test::DismissMessageBox(box);
        }
    });
    MessageBox(owner, "text", "WEXA", MB_OK);
    EXPECT_EQ(waits, 1) << "the quit message ended the box";
    int code = 0;
    // The box's loop met the quit message but must not swallow it: the outer loop still has to
    // find it, with its code.
    EXPECT_TRUE(plat_test::QuitPosted(&code));
    EXPECT_EQ(code, 4);
}

TEST_F(MessageBoxTest, BeepsAreRecorded) {
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBeep(0);
    // Beeps are kept in order, and type 0 is recorded like any other.
    EXPECT_EQ(plat_test::Beeps(), (std::vector<UINT>{MB_ICONEXCLAMATION, 0}));
}

}  // namespace
