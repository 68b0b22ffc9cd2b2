// The message queue and timers: the order in which messages are made, the
// never-waiting check, and the finite timer table.
#include "platform/core/user_state.h"
#include "platform/core/events.h"
#include "platform/gdi.h"
#include "tests/platform/test_user_fixture.h"

#include <algorithm>
#include <cstdio>

namespace {

class QueueTest : public UserTest {
protected:
    // Takes and dispatches what PeekMessage gives until it gives nothing;
    // returns the message numbers in the order they came.
    static std::vector<UINT> Drain() {
        std::vector<UINT> order;
        MSG msg;
        // The limit of 100 keeps a test from hanging on a window that is never validated, for
        // which WM_PAINT would come again without end.
        while (order.size() < 100 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            order.push_back(msg.message);
            // WM_QUIT belongs to no window, so it is noted but not dispatched, and it ends the
            // drain as it would end a program's loop.
            if (msg.message == WM_QUIT) break;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return order;
    }
};

TEST_F(QueueTest, PostedComeBeforePaintAndPaintBeforeTimer) {
    const HWND hwnd = Make();
    ShowWindow(hwnd, SW_SHOWNORMAL);  // leaves the window invalid
    ASSERT_NE(SetTimer(hwnd, 1, 100, nullptr), 0);
    plat_test::AdvanceClockMs(100);
    PostMessage(hwnd, WM_USER, 1, 0);
    PostMessage(hwnd, WM_USER + 1, 2, 0);

    // The paint and the tick were both due before the two posts, yet come after them: the kind of
    // message decides, not its age. Posted messages keep their own order.
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER, WM_USER + 1, WM_PAINT, WM_TIMER}));
}

TEST_F(QueueTest, QuitComesAfterPostedMessagesWithItsCode) {
    const HWND hwnd = Make();
    PostMessage(hwnd, WM_USER, 0, 0);
    PostQuitMessage(3);
    int code = -1;
    // Looking at the quit state does not take the message, which PeekMessage still delivers below.
    // Once that has removed it, the same question gives false.
    EXPECT_TRUE(plat_test::QuitPosted(&code));
    EXPECT_EQ(code, 3);

    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3);
    EXPECT_FALSE(plat_test::QuitPosted());
}

TEST_F(QueueTest, PaintOnlyForVisibleWindowsWithAnInvalidArea) {
    const HWND hidden = Make();
    InvalidateRect(hidden, nullptr, TRUE);
    EXPECT_TRUE(Drain().empty()) << "a hidden window is not painted";

    const HWND shown = Make();
    ShowWindow(shown, SW_SHOWNORMAL);
    ValidateRect(shown, nullptr);
    EXPECT_TRUE(Drain().empty()) << "a validated window is not painted";

    InvalidateRect(shown, nullptr, TRUE);
    EXPECT_EQ(Drain(), std::vector<UINT>{WM_PAINT});
    EXPECT_TRUE(Drain().empty()) << "the default procedure validated it";

    // A child of a hidden parent is not visible either.
    const HWND child = Make(0, 0, 20, 20, WS_CHILD | WS_VISIBLE, hidden);
    // The child has WS_VISIBLE itself, so what holds its paint back is the hidden parent.
    InvalidateRect(child, nullptr, TRUE);
    EXPECT_TRUE(Drain().empty());
    ShowWindow(hidden, SW_SHOWNORMAL);
    MessageLog().clear();
    Drain();
    // Only the child's paints are counted, because showing the parent makes that one due for
    // painting as well.
    EXPECT_EQ(For(child, WM_PAINT).size(), 1u);
}

// Several dialogs' worth of windows open, each with its controls, all
// painted: what the empty check finds is only what was made invalid or
// drawn since, whichever window it is.
class ManyWindowsTest : public QueueTest {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        for (int i = 0; i < 9; ++i) {
            const HWND top = Make(10 * i, 10 * i);
            tops.push_back(top);
            for (int c = 0; c < 12; ++c)
                controls.push_back(Make(0, 2 * c, 20, 2, WS_CHILD | WS_VISIBLE, top));
            ShowWindow(top, SW_SHOWNORMAL);
        }
        // Everything is painted once here, so that each test starts with no invalid area and an
        // empty log.
        plat_test::PumpMessages();
        MessageLog().clear();
    }
    // Controls are stored window by window, twelve to each, so controls[i] belongs to tops[i /
    // 12]: controls[50] is in tops[4] and controls[100] in tops[8].
    std::vector<HWND> tops, controls;
};

TEST_F(ManyWindowsTest, OnlyTheWindowsMadeInvalidArePaintedOnce) {
    ASSERT_TRUE(Drain().empty()) << "all painted after showing";
    InvalidateRect(controls[50], nullptr, TRUE);
    InvalidateRect(tops[7], nullptr, TRUE);
    InvalidateRect(tops[2], nullptr, TRUE);
    // Exactly three: invalidating a top-level window must not bring paints for its controls, nor a
    // control's for its parent.
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_PAINT, WM_PAINT, WM_PAINT}));
    std::vector<HWND> painted;
    for (const Logged& l : MessageLog())
        if (l.message == WM_PAINT) painted.push_back(l.hwnd);
    std::vector<HWND> expected{controls[50], tops[7], tops[2]};
    std::sort(expected.begin(), expected.end());  // in handle order, as a walk would find them
    EXPECT_EQ(painted, expected);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(ManyWindowsTest, AWindowDestroyedOrHiddenWhileInvalidIsNotPainted) {
    InvalidateRect(tops[3], nullptr, TRUE);
    InvalidateRect(tops[4], nullptr, TRUE);
    InvalidateRect(tops[5], nullptr, TRUE);
    DestroyWindow(tops[3]);
    ShowWindow(tops[4], SW_HIDE);
    // Cleared after the destroying and hiding, whose own messages would otherwise be in the log.
    MessageLog().clear();
    EXPECT_EQ(Drain(), std::vector<UINT>{WM_PAINT});
    EXPECT_EQ(For(tops[5], WM_PAINT).size(), 1u);
    // Shown again, the one hidden while invalid is painted then.
    ShowWindow(tops[4], SW_SHOW);
    MessageLog().clear();
    Drain();
    EXPECT_EQ(For(tops[4], WM_PAINT).size(), 1u);
    EXPECT_TRUE(For(tops[3]).empty());
}

TEST_F(ManyWindowsTest, InvalidatingEveryWindowPaintsEachVisibleOneOnce) {
    ShowWindow(tops[8], SW_HIDE);
    // A zero handle stands for every window here, not for none.
    InvalidateRect(0, nullptr, TRUE);
    plat_test::PumpMessages();
    for (size_t i = 0; i < tops.size(); ++i)
        EXPECT_EQ(For(tops[i], WM_PAINT).size(), i == 8 ? 0u : 1u) << "window " << i;
    EXPECT_EQ(For(controls[0], WM_PAINT).size(), 1u);
    EXPECT_TRUE(For(controls[100], WM_PAINT).empty()) << "a control of the hidden window";
}

TEST_F(ManyWindowsTest, AWindowDrawnWhileOthersAreOpenIsPresentedOnce) {
    const size_t before = plat_test::Presentations().size();
    const HDC dc = GetDC(tops[6]);
    SetPixel(dc, 3, 3, RGB(1, 2, 3));
    ReleaseDC(tops[6], dc);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    // A second empty check, so that presenting the same drawing again would show as a second
    // entry.
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    // Only the entries added since the count was taken; those before it come from showing the
    // windows in SetUp.
    const std::vector<HWND> fresh(plat_test::Presentations().begin() + static_cast<long>(before),
                                  plat_test::Presentations().end());
    EXPECT_EQ(fresh, std::vector<HWND>{tops[6]});
}

TEST_F(QueueTest, PaintRepeatsUntilTheWindowIsValidated) {
    const HWND hwnd = Make();
    int paints = 0;
    // Returning true keeps the message from the default procedure, which would validate the window
    // at the first paint. The area thus stays invalid after paints 1 and 2, and each further check
    // makes a new WM_PAINT.
    TestHandler() = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_PAINT) return false;
        // Validates only on the third paint.
        if (++paints == 3) {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
        }
        *r = 0;
        return true;
    };
    ShowWindow(hwnd, SW_SHOWNORMAL);
    Drain();
    EXPECT_EQ(paints, 3);
}

TEST_F(QueueTest, AtMostOneTimerMessagePendsPerTimer) {
    const HWND hwnd = Make();
    ASSERT_NE(SetTimer(hwnd, 7, 100, nullptr), 0);
    plat_test::AdvanceClockMs(1000);  // ten periods go by unserved

    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) << "looking does not take it";
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 7);
    // The nine other periods are not made up for: one tick stands for all ten.
    EXPECT_EQ(Drain(), std::vector<UINT>{WM_TIMER});

    // The next one is due a period after the one taken.
    plat_test::AdvanceClockMs(99);
    EXPECT_TRUE(Drain().empty());
    plat_test::AdvanceClockMs(1);
    // The tick was taken at 1000 ms, so the next is due at 1100: nothing at 1099, one a
    // millisecond later.
    EXPECT_EQ(Drain(), std::vector<UINT>{WM_TIMER});
}

TEST_F(QueueTest, DueTimersComeEarliestFirst) {
    const HWND a = Make();
    const HWND b = Make();
    SetTimer(a, 1, 300, nullptr);
    SetTimer(b, 2, 100, nullptr);
    // At 300 ms both are due, timer 2 since 100 and timer 1 just now. The one set later comes
    // first, because the deadline decides. Timer 2, served at 300, is not due again before 400.
    plat_test::AdvanceClockMs(300);
    Drain();
    const auto timers = [] {
        std::vector<UINT> ids;
        for (const Logged& l : MessageLog())
            if (l.message == WM_TIMER) ids.push_back(l.wParam);
        return ids;
    }();
    EXPECT_EQ(timers, (std::vector<UINT>{2, 1}));
}

TEST_F(QueueTest, EmptyPeekNeverWaitsAndRunsTheIdleHookOnce) {
    const HWND hwnd = Make();
    // A timer that is pending but not due gives the check something it could wait for, so the
    // unmoved clock below proves that it did not.
    SetTimer(hwnd, 1, 1000, nullptr);
    int idle = 0;
    plat_test::SetIdleHook([&] { ++idle; });

    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(idle, 1);
    EXPECT_EQ(plat_test::ClockMs(), 0u) << "no waiting for the timer";

    PostMessage(hwnd, WM_USER, 0, 0);
    EXPECT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(idle, 1) << "a check that finds a message does not idle";
}

TEST_F(QueueTest, TheIdleHookCanFeedTheLoop) {
    const HWND hwnd = Make();
    SetTimer(hwnd, 1, 1000, nullptr);
    plat_test::SetIdleHook([] { plat_test::AdvanceClockMs(1000); });
    MSG msg;
    // The hook makes the timer due during this very check, which still reports nothing; the tick
    // is found by the next one.
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
}

TEST_F(QueueTest, SettingARunningTimerAgainReplacesAndRestartsIt) {
    const HWND hwnd = Make();
    ASSERT_EQ(SetTimer(hwnd, 1, 1000, nullptr), 1);
    plat_test::AdvanceClockMs(900);
    // Set again at 900 ms with a period of 500, the timer is due at 1400. The first deadline,
    // 1000, must be forgotten.
    ASSERT_EQ(SetTimer(hwnd, 1, 500, nullptr), 1);
    EXPECT_EQ(plat_test::TimerCount(), 1);
    EXPECT_EQ(plat_test::TimerPeriod(hwnd, 1), 500);

    plat_test::AdvanceClockMs(499);  // 1399: the old deadline has passed
    EXPECT_TRUE(Drain().empty());
    plat_test::AdvanceClockMs(1);
    EXPECT_EQ(Drain(), std::vector<UINT>{WM_TIMER});
}

TEST_F(QueueTest, TheTimerTableIsFinite) {
    // Room for two timers in all, shared by every window: with one each for a and b, a second one
    // for a is refused.
    plat_test::SetTimerLimit(2);
    const HWND a = Make();
    const HWND b = Make();
    EXPECT_NE(SetTimer(a, 1, 1000, nullptr), 0);
    EXPECT_NE(SetTimer(b, 1, 1000, nullptr), 0);
    EXPECT_EQ(SetTimer(a, 2, 1000, nullptr), 0) << "table full";
    // -1 means that there is no such timer, so the refused call left no half-made entry.
    EXPECT_EQ(plat_test::TimerPeriod(a, 2), -1);
    EXPECT_NE(SetTimer(a, 1, 2000, nullptr), 0) << "replacing needs no new entry";

    EXPECT_TRUE(KillTimer(b, 1));
    EXPECT_FALSE(KillTimer(b, 1));
    EXPECT_NE(SetTimer(a, 2, 1000, nullptr), 0) << "a killed timer frees its entry";
    // The limit can fall below the number of timers running, here two; a new one is then refused.
    plat_test::SetTimerLimit(0);
    EXPECT_EQ(SetTimer(b, 9, 1000, nullptr), 0);
}

TEST_F(QueueTest, KilledAndDestroyedWindowsTimersTickNoMore) {
    const HWND a = Make();
    const HWND b = Make();
    SetTimer(a, 1, 100, nullptr);
    SetTimer(b, 1, 100, nullptr);
    KillTimer(a, 1);
    DestroyWindow(b);
    // Both ways of ending a timer must free its entry, not just silence it.
    EXPECT_EQ(plat_test::TimerCount(), 0);
    plat_test::AdvanceClockMs(1000);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(QueueTest, SendCallsTheProcedureAtOnceAndPostWaits) {
    const HWND hwnd = Make();
    TestHandler() = [](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
        if (m != WM_USER) return false;
        *r = w * 2;
        return true;
    };
    // The handler doubles wParam, so 21 gives 42: the procedure's result comes back through
    // SendMessage.
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 21, 0), 42);
    EXPECT_EQ(For(hwnd, WM_USER).size(), 1u);
    EXPECT_TRUE(PostMessage(hwnd, WM_USER, 1, 0));
    // Still one: posting has queued the message, but the procedure has not seen it. The pump below
    // handles that one message and makes it two.
    EXPECT_EQ(For(hwnd, WM_USER).size(), 1u);
    EXPECT_EQ(plat_test::PumpMessages(), 1);
    EXPECT_EQ(For(hwnd, WM_USER).size(), 2u);
    EXPECT_FALSE(PostMessage(0x7777, WM_USER, 0, 0)) << "no such window";
}

TEST_F(QueueTest, MessagesForADestroyedWindowAreDropped) {
    const HWND hwnd = Make();
    PostMessage(hwnd, WM_USER, 0, 0);
    DestroyWindow(hwnd);
    // The message was queued while the window still existed. It must not even be returned by
    // PeekMessage, let alone dispatched.
    EXPECT_TRUE(Drain().empty());
}

TEST_F(QueueTest, KeyDownTranslatesToCharacter) {
    const HWND hwnd = Make();
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = 'Q';
    // The message is built by hand and never queued; translating it posts the WM_CHAR. The key
    // code of a letter is its capital, so without Shift 'Q' gives 'q'.
    EXPECT_TRUE(TranslateMessage(&msg));
    MSG got;
    ASSERT_TRUE(PeekMessage(&got, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(got.message, WM_CHAR);
    EXPECT_EQ(got.wParam, 'q');
    msg.wParam = VK_F10;
    // F10 stands for no character, so nothing is translated.
    EXPECT_FALSE(TranslateMessage(&msg));
}

// The character follows the Shift state the key came with, not the one at
// translation: Shift is released before the letter is taken off the queue.
TEST_F(QueueTest, CharacterKeepsTheShiftItsKeyCameWith) {
    const HWND hwnd = Make();
    plat::coreKey(hwnd, WM_KEYDOWN, VK_SHIFT, true);
    plat::coreKey(hwnd, WM_KEYDOWN, 'Q', true);
    plat::coreKey(hwnd, WM_KEYUP, VK_SHIFT, false);
    plat::coreKey(hwnd, WM_KEYDOWN, 'Q', false);
    std::vector<WPARAM> chars;
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_CHAR) chars.push_back(msg.wParam);
        // Translating posts a WM_CHAR that a later turn of this same loop takes. Nothing is
        // dispatched, since only the characters matter.
        TranslateMessage(&msg);
    }
    EXPECT_EQ(chars, (std::vector<WPARAM>{'Q', 'q'}));
}

// The signal handler only raises a flag; the loop's next check ends the
// session: WM_ENDSESSION to each top-level window, then exit code 0.
TEST_F(QueueTest, EndSessionRequestEndsTheProcessFromTheLoop) {
    const HWND hwnd = Make();
    TestHandler() = [](HWND, UINT m, WPARAM w, LPARAM, LRESULT*) {
        // Written to stderr because the test runs in a child process: its message log is lost with
        // it, while stderr is what the pattern below is matched against.
        if (m == WM_ENDSESSION) std::fprintf(stderr, "endsession %u\n", static_cast<unsigned>(w));
        return false;
    };
    (void)hwnd;
    // The flag is raised in the child process alone, so the other tests are not ended by it.
    // PeekMessage must not return: if it did, the child would leave with code 5 and the check for
    // code 0 would fail. The 1 in the pattern is the wParam of WM_ENDSESSION, saying that the
    // session does end.
    EXPECT_EXIT(
        {
            plat::g_endSessionRequested = 1;
            MSG msg;
            PeekMessage(&msg, 0, 0, 0, PM_REMOVE);
            std::fprintf(stderr, "still running\n");
            std::_Exit(5);
        },
        ::testing::ExitedWithCode(0), "endsession 1");
}

}  // namespace
