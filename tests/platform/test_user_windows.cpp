// Windows: show states and their size messages, rectangles with the
// frame, tracking limits, the topmost band, the Z-order walk, destruction.
#include "platform/core/events.h"
#include "tests/platform/test_module.h"
#include "tests/platform/test_user_fixture.h"

namespace {

using WindowsTest = UserTest;

// One WM_SIZE taken apart: the kind from wParam, the client width and height from the low and high
// words of lParam.
struct SizeMessage {
    WPARAM kind;
    int width, height;
    // Needed to compare whole vectors of sizes, which checks number, order and content at once.
    bool operator==(const SizeMessage& o) const {
        return kind == o.kind && width == o.width && height == o.height;
    }
};

// Lets a failed comparison print the sizes in readable form.
std::ostream& operator<<(std::ostream& os, const SizeMessage& s) {
    return os << "{" << s.kind << ", " << s.width << "x" << s.height << "}";
}

// Reads the shared message log in order of arrival and changes nothing in it. It covers everything
// since the log was last cleared, so a test that cares about one step clears the log before that
// step.
std::vector<SizeMessage> SizesOf(HWND hwnd) {
    std::vector<SizeMessage> out;
    for (const Logged& l : MessageLog()) {
        if (l.hwnd == hwnd && l.message == WM_SIZE)
            out.push_back(SizeMessage{l.wParam, LOWORD(l.lParam), HIWORD(l.lParam)});
    }
    return out;
}

// The 150x75 window loses 4+4 in width and 23+4 in height to the frame, which gives the 142x48
// client area in the one expected message.
TEST_F(WindowsTest, FirstShowSendsTheSizeOnceHidingAndShowingAgainDoNot) {
    const HWND hwnd = Make(0, 0, 150, 75);
    EXPECT_TRUE(SizesOf(hwnd).empty()) << "creation alone sends no size";
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL)) << "was hidden";
    ShowWindow(hwnd, SW_HIDE);
    // The result tells of the state before the call, so FALSE here also proves that SW_HIDE took
    // effect.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_EQ(SizesOf(hwnd), (std::vector<SizeMessage>{{SIZE_RESTORED, 142, 48}}));
}

TEST_F(WindowsTest, MinimiseAndRestoreEachSendASizeAndSwapTheRectangles) {
    const HWND hwnd = Make(10, 20, 150, 75);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    // Kept so that the restore can be compared with the exact rectangle held before minimising.
    const RECT normal = WindowRect(hwnd);

    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(ClientRect(hwnd), (RECT{0, 0, 32, 32}));
    // The icon is 32x32 in the bottom left corner of the 768 high screen, so its top is at 736.
    EXPECT_EQ(WindowRect(hwnd), (RECT{0, 768 - 32, 32, 768})) << "the icon's place";
    // Two probes find the edge of the surface: (31,31) is the last pixel inside and reads 0, while
    // x = 32 is just outside and reads 0xFFFFFFFF.
    EXPECT_EQ(plat_test::WindowPixel(hwnd, 31, 31), 0u) << "the surface is icon sized";
    EXPECT_EQ(plat_test::WindowPixel(hwnd, 32, 0), 0xFFFFFFFFu);

    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_EQ(WindowRect(hwnd), normal);
    EXPECT_EQ(SizesOf(hwnd),
              (std::vector<SizeMessage>{
                  {SIZE_RESTORED, 142, 48}, {SIZE_MINIMIZED, 32, 32}, {SIZE_RESTORED, 142, 48}}));
}

// Here the window goes from hidden straight to an icon, so no SIZE_RESTORED may come before the
// minimised size.
TEST_F(WindowsTest, StartingMinimisedSendsOneMinimisedSize) {
    const HWND hwnd = Make();
    ShowWindow(hwnd, SW_SHOWMINIMIZED);
    ShowWindow(hwnd, SW_SHOWMINNOACTIVE);  // no change: no size
    EXPECT_EQ(SizesOf(hwnd), (std::vector<SizeMessage>{{SIZE_MINIMIZED, 32, 32}}));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(plat_test::ActivationCount(hwnd), 1) << "only SW_SHOWMINIMIZED activates";
}

// Make takes the outer rectangle, and the frame is taken off inside it. With extents 2, 3, 5, 7
// the client area is 150-5 = 145 by 75-12 = 63. The uneven extents catch sides that are mixed up,
// which 4, 4, 23, 4 would partly hide.
TEST_F(WindowsTest, WindowRectangleIsTheClientPlusTheFrame) {
    struct Case {
        int left, right, top, bottom;
    };
    for (const Case& c : {Case{4, 4, 23, 4}, Case{0, 0, 0, 0}, Case{2, 3, 5, 7}}) {
        SCOPED_TRACE(testing::Message()
                     << c.left << "," << c.right << "," << c.top << "," << c.bottom);
        // Set before Make, so that the window is created with this frame.
        plat_test::SetFrameExtents(c.left, c.right, c.top, c.bottom);
        const HWND hwnd = Make(10, 20, 150, 75);
        EXPECT_EQ(WindowRect(hwnd), (RECT{10, 20, 160, 95}));
        EXPECT_EQ(ClientRect(hwnd), (RECT{0, 0, static_cast<int16_t>(150 - c.left - c.right),
                                          static_cast<int16_t>(75 - c.top - c.bottom)}));

        // A child has no frame and sits in its parent's client area.
        const HWND child = Make(5, 6, 30, 20, WS_CHILD, hwnd);
        // With the extents 2, 3, 5, 7 the child's left is 10+2+5 = 17 and its top 20+5+6 = 31. Its
        // right and bottom are 30 and 20 further on, at 47 and 51.
        EXPECT_EQ(
            WindowRect(child),
            (RECT{static_cast<int16_t>(10 + c.left + 5), static_cast<int16_t>(20 + c.top + 6),
                  static_cast<int16_t>(10 + c.left + 35), static_cast<int16_t>(20 + c.top + 26)}));
        EXPECT_EQ(ClientRect(child), (RECT{0, 0, 30, 20}));
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowsTest, TrackingLimitsHoldTheUsersPlacement) {
    // The main window's own limits: width 60..255, the height left alone.
    TestHandler() = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
        if (m != WM_GETMINMAXINFO) return false;
        auto* info = static_cast<MINMAXINFO*>(LParamToPointer(l));
        // Two fields are changed and the rest of the structure stays as it was passed in, so the
        // height is still held by the default limits.
        info->ptMinTrackSize.x = 60;
        info->ptMaxTrackSize.x = 255;
        *r = 0;
        return true;
    };
    const HWND hwnd = Make(0, 0, 150, 75);
    ShowWindow(hwnd, SW_SHOWNORMAL);

    struct Case {
        int width, height, heldWidth, heldHeight;
    };
    // Widths outside 60..255 are pulled to the nearer limit, and the limits themselves pass
    // unchanged. Height 10 becomes 27, which is the frame alone (23+4), and height 2000 becomes
    // 776, the screen height plus 8.
    const Case cases[] = {
        {40, 75, 60, 75},   {300, 75, 255, 75}, {60, 75, 60, 75},
        {255, 75, 255, 75}, {100, 10, 100, 27}, {100, 2000, 100, 768 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // Cleared for each case, so that the count of WM_GETMINMAXINFO and the sizes below belong
        // to this placement alone.
        MessageLog().clear();
        plat_test::UserPlaceWindow(hwnd, 30, 40, c.width, c.height);
        EXPECT_EQ(WindowRect(hwnd), (RECT{30, 40, static_cast<int16_t>(30 + c.heldWidth),
                                          static_cast<int16_t>(40 + c.heldHeight)}));
        // The frame takes 4+4 across and 23+4 down: a window held at 60x75 has a client area of
        // 52x48.
        const int clientWidth = c.heldWidth - 8, clientHeight = c.heldHeight - 27;
        EXPECT_EQ(ClientRect(hwnd), (RECT{0, 0, static_cast<int16_t>(clientWidth),
                                          static_cast<int16_t>(clientHeight)}));
        // The case held at height 27 has a client height of 0, so there is no last row to probe.
        if (clientHeight > 0) {  // the surface follows the client area
            EXPECT_EQ(plat_test::WindowPixel(hwnd, clientWidth - 1, clientHeight - 1), 0u);
            EXPECT_EQ(plat_test::WindowPixel(hwnd, clientWidth, 0), 0xFFFFFFFFu);
        }
        // One question per placement means that limits the program changes later take effect at
        // the next placement.
        ASSERT_EQ(For(hwnd, WM_GETMINMAXINFO).size(), 1u) << "asked afresh";
        const auto sizes = SizesOf(hwnd);
        if (!sizes.empty()) {  // none when the size did not change
            EXPECT_EQ(sizes.back(),
                      (SizeMessage{SIZE_RESTORED, c.heldWidth - 8, c.heldHeight - 27}));
        }
    }
}

// With no handler set the defaults apply: the requested 50x10 grows to the minimum of 112x27.
TEST_F(WindowsTest, DefaultTrackingLimitsAndMoveWithoutSizeChange) {
    const HWND hwnd = Make(0, 0, 150, 75);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    plat_test::UserPlaceWindow(hwnd, 0, 0, 50, 10);
    EXPECT_EQ(WindowRect(hwnd), (RECT{0, 0, 112, 27}));

    MessageLog().clear();
    // Clears the repaint left over from the resize above. Otherwise the empty queue below could
    // not show that the move itself asks for none.
    ValidateRect(hwnd, nullptr);
    // The size equals the one already held, so this placement differs in position alone.
    plat_test::UserPlaceWindow(hwnd, 100, 200, 112, 27);
    EXPECT_EQ(For(hwnd, WM_MOVE).size(), 1u);
    EXPECT_TRUE(SizesOf(hwnd).empty()) << "a move alone is no size change";
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << "nor does it need a repaint";
}

TEST_F(WindowsTest, TopmostBandChangesWithoutMovingSizingOrActivating) {
    const HWND a = Make(10, 20, 150, 75);
    ShowWindow(a, SW_SHOWNORMAL);
    const HWND b = Make(50, 50, 100, 100);
    ShowWindow(b, SW_SHOWNORMAL);
    // The desktop's first child is the top of the Z-order. The window shown last is there, so a
    // has to pass b for the checks below to mean anything.
    ASSERT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), b);
    // The rectangle and activation count are taken before the band changes and compared after both
    // changes, so a move or activation by either call would show.
    const RECT before = WindowRect(a);
    const int activations = plat_test::ActivationCount(a);
    MessageLog().clear();

    // SWP_NOMOVE and SWP_NOSIZE make the four zeros below meaningless; without them a would go to
    // 0,0 with no size. SWP_NOACTIVATE leaves b the active window.
    const UINT flags = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
    EXPECT_TRUE(SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, flags));
    EXPECT_TRUE(plat_test::IsTopmost(a));
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), a);
    EXPECT_EQ(GetActiveWindow(), b);

    // A window shown later stays below the topmost band.
    const HWND c = Make();
    ShowWindow(c, SW_SHOWNORMAL);
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), a);

    EXPECT_TRUE(SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, flags));
    EXPECT_FALSE(plat_test::IsTopmost(a));
    // Leaving the topmost band does not drop a behind the others: it still lies above c, which was
    // shown after it.
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), a) << "top of the normal band";

    EXPECT_EQ(WindowRect(a), before);
    EXPECT_EQ(plat_test::ActivationCount(a), activations);
    EXPECT_TRUE(For(a, WM_SIZE).empty());
    EXPECT_TRUE(For(a, WM_MOVE).empty());
}

// Lists the top-level windows from the top down. The limit of 50 ends the walk if the links ever
// form a ring, so the test fails instead of hanging.
std::vector<HWND> TopLevelWalk() {
    std::vector<HWND> order;
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h && order.size() < 50;
         h = GetWindow(h, GW_HWNDNEXT))
        order.push_back(h);
    return order;
}

// A smaller index means higher in the Z-order. A window that is not in the walk gives -1, which
// would compare as above all others, so the length of the walk is checked before positions are
// compared.
int Position(const std::vector<HWND>& order, HWND hwnd) {
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == hwnd) return static_cast<int>(i);
    return -1;
}

// Three windows are shown in the order main, dialog, other, which leaves the unrelated one on top.
// Raising main must then carry the dialog past it too.
TEST_F(WindowsTest, OwnedWindowsLieAboveTheirOwnerInTheWalk) {
    const HWND main = Make();
    ShowWindow(main, SW_SHOWNORMAL);
    const HWND dialog = Make(0, 0, 100, 100, WS_POPUP | WS_CAPTION, main);
    ShowWindow(dialog, SW_SHOWNORMAL);
    // Instance 2 sets this window apart from kInstance, which the search at the end of the test
    // relies on.
    const HWND other = Make(0, 0, 100, 100, kFramedStyle, 0, 2);
    ShowWindow(other, SW_SHOWNORMAL);
    EXPECT_EQ(GetParent(dialog), main);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), main);

    // Activating the owner brings what it owns up with it.
    ShowWindow(main, SW_SHOWNORMAL);
    auto order = TopLevelWalk();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_LT(Position(order, dialog), Position(order, main));
    EXPECT_LT(Position(order, main), Position(order, other));

    // So does the topmost band: the owned window goes above with its owner.
    SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    // Made topmost after the other window, main goes to the head of the band. The dialog is not
    // named in any of these calls, yet must end up above main.
    SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    order = TopLevelWalk();
    EXPECT_EQ(order, (std::vector<HWND>{dialog, main, other}));

    // The walk a second copy makes: the first window of our instance is
    // the dialog, the owner's highest window.
    HWND found = 0;
    for (HWND h : order) {
        if (GetWindowWord(h, GWW_HINSTANCE) == kInstance) {
            found = h;
            break;
        }
    }
    EXPECT_EQ(found, dialog);
    // Focusing the dialog returns main, which had the focus since it was last shown.
    EXPECT_EQ(SetFocus(found), main) << "returns the window that had the focus";
    EXPECT_EQ(GetFocus(), dialog);
}

// Gives one window everything that hangs on it: an owned window, a child, timers, menus and a
// posted message. After a single DestroyWindow the platform's counts must show that all of it is
// gone, and that an unrelated window is untouched.
TEST_F(WindowsTest, DestroyingTakesOwnedWindowsChildrenTimersAndMenus) {
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = kInstance;
    wc.lpszClassName = "WithMenu";
    wc.lpszMenuName = "Options";
    ASSERT_TRUE(RegisterClass(&wc));
    EXPECT_FALSE(RegisterClass(&wc)) << "one name per instance";
    wc.hInstance = 2;
    EXPECT_TRUE(RegisterClass(&wc)) << "another instance may use the name";

    // The class was registered as "WithMenu", so this creation also shows that class names match
    // whatever their case.
    const HWND main =
        CreateWindow("withmenu", "Main", kFramedStyle, 0, 0, 150, 75, 0, 0, kInstance, nullptr);
    ASSERT_NE(main, 0);
    ASSERT_NE(GetMenu(main), 0) << "the class menu";
    // With FALSE this gives the window its own copy of the system menu, a further menu that must
    // be gone when the menus are counted.
    GetSystemMenu(main, FALSE);
    const HWND owned = Make(0, 0, 50, 50, WS_POPUP, main);
    const HWND child = Make(0, 0, 10, 10, WS_CHILD, main);
    const HWND bystander = Make();
    SetTimer(main, 1, 1000, nullptr);
    SetTimer(owned, 1, 1000, nullptr);
    // Left in the queue on purpose: if it outlived the window, PumpMessages below would not return
    // 0.
    PostMessage(main, WM_USER, 0, 0);
    // Drops the messages of creation, so that the log then holds what the destruction sends.
    MessageLog().clear();
    TestHandler() = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        // What the program does on WM_DESTROY must still find its window.
        if (m == WM_DESTROY) {
            EXPECT_TRUE(IsWindow(h));
        }
        // False lets WM_DESTROY take its usual course; the handler just looks on.
        return false;
    };

    EXPECT_TRUE(DestroyWindow(main));
    std::vector<HWND> destroyed;
    for (const Logged& l : MessageLog())
        if (l.message == WM_DESTROY) destroyed.push_back(l.hwnd);
    // Owned windows go first, then children, and the window itself last, so its own WM_DESTROY
    // comes when its dependants have had theirs.
    EXPECT_EQ(destroyed, (std::vector<HWND>{owned, child, main}));
    for (HWND h : {main, owned, child}) EXPECT_FALSE(IsWindow(h));
    EXPECT_TRUE(IsWindow(bystander));
    // The one window left is the bystander.
    EXPECT_EQ(plat_test::WindowCount(), 1);
    EXPECT_EQ(plat_test::TimerCount(), 0);
    EXPECT_EQ(plat_test::MenuCount(), 0);
    EXPECT_EQ(plat_test::PumpMessages(), 0) << "its posted message went with it";
    // The handle is no longer valid, so a second destruction fails and does nothing more.
    EXPECT_FALSE(DestroyWindow(main));

    // A fresh window never takes a handle still in use.
    const HWND next = Make();
    EXPECT_NE(next, 0);
    EXPECT_NE(next, bystander);
}

// Windows a and b pass no menu and get the one named by the class, while c passes its own and
// keeps it. The copies must differ, since each is destroyed with its window.
TEST_F(WindowsTest, ClassMenuIsLoadedForEachWindowWithoutOne) {
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = kInstance;
    wc.lpszClassName = "WithMenu";
    wc.lpszMenuName = "OPTIONS";
    ASSERT_TRUE(RegisterClass(&wc));
    const HWND a =
        CreateWindow("WithMenu", "", kFramedStyle, 0, 0, 150, 75, 0, 0, kInstance, nullptr);
    const HWND b =
        CreateWindow("WithMenu", "", kFramedStyle, 0, 0, 150, 75, 0, 0, kInstance, nullptr);
    const HMENU own = CreateMenu();
    const HWND c =
        CreateWindow("WithMenu", "", kFramedStyle, 0, 0, 150, 75, 0, own, kInstance, nullptr);
    ASSERT_NE(GetMenu(a), 0);
    EXPECT_NE(GetMenu(a), GetMenu(b)) << "each window its own copy";
    EXPECT_EQ(GetMenu(c), own);
    // A submenu at position 0 shows that the menu was really loaded with its content and is not
    // just an empty handle.
    EXPECT_NE(GetSubMenu(GetMenu(a), 0), 0);
    EXPECT_EQ(CreateWindow("NoSuchClass", "", 0, 0, 0, 10, 10, 0, 0, kInstance, nullptr), 0);
}

// The limits are asked before WM_CREATE, so a program meets WM_GETMINMAXINFO before its creation
// code has run.
TEST_F(WindowsTest, CreationAsksTheLimitsWithTheDefaultsThenSendsCreate) {
    // A size other than the usual 1024x768 shows that the maximum follows the screen: 800+8 = 808
    // and 600+8 = 608.
    plat_test::SetScreenSize(800, 600);
    MINMAXINFO seen{};
    TestHandler() = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
        // Copies the whole structure as the program receives it. Returning false afterwards leaves
        // the message unanswered by the handler.
        if (m == WM_GETMINMAXINFO) seen = *static_cast<MINMAXINFO*>(LParamToPointer(l));
        return false;
    };
    const HWND hwnd = Make();
    const auto log = For(hwnd);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].message, WM_GETMINMAXINFO);
    EXPECT_EQ(log[1].message, WM_CREATE);
    EXPECT_EQ(seen.ptMinTrackSize.x, 112);
    EXPECT_EQ(seen.ptMinTrackSize.y, 27);
    EXPECT_EQ(seen.ptMaxTrackSize.x, 808);
    EXPECT_EQ(seen.ptMaxTrackSize.y, 608);
}

// The handler answers -1 to WM_CREATE. Creation must then return 0 and also leave no half-made
// window behind, which the count checks.
TEST_F(WindowsTest, CreateRefusedByTheProcedureMakesNoWindow) {
    TestHandler() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_CREATE) return false;
        *r = -1;
        return true;
    };
    EXPECT_EQ(Make(), 0);
    EXPECT_EQ(plat_test::WindowCount(), 0);
}

TEST_F(WindowsTest, WindowManagerMinimiseAndRestoreReachTheProgram) {
    const HWND hwnd = Make();
    ShowWindow(hwnd, SW_SHOWNORMAL);
    // This is the way in for a change made by the window manager, without a ShowWindow from the
    // program. The program must see the same messages as for its own minimise and restore.
    plat::coreUserMinimized(hwnd, true);
    EXPECT_TRUE(IsIconic(hwnd));
    plat::coreUserMinimized(hwnd, false);
    EXPECT_EQ(SizesOf(hwnd),
              (std::vector<SizeMessage>{
                  {SIZE_RESTORED, 142, 48}, {SIZE_MINIMIZED, 32, 32}, {SIZE_RESTORED, 142, 48}}));
}

// A window manager that frames the window otherwise than the platform
// reckoned (it answered late, or its theme changed) keeps the whole window
// where the program put it, whether the window is shown or an icon then.
TEST_F(WindowsTest, ANewFrameKeepsTheWholeWindowAlsoForAnIcon) {
    // The two enums span the cases: the state the window is in when the new frame arrives, and who
    // brings it back from the icon.
    enum class Then { Shown, Minimised, StartedMinimised };
    enum class Restore { ByProgram, ByWindowManager };
    struct Case {
        const char* name;
        Then then;
        Restore restore;
    };
    const Case cases[] = {
        {"shown", Then::Shown, Restore::ByProgram},
        {"minimised, restored by the program", Then::Minimised, Restore::ByProgram},
        {"minimised, restored by the window manager", Then::Minimised, Restore::ByWindowManager},
        {"started minimised, restored by the program", Then::StartedMinimised, Restore::ByProgram},
        {"started minimised, restored by the window manager", Then::StartedMinimised,
         Restore::ByWindowManager},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat_test::SetFrameExtents(4, 4, 23, 4);
        const HWND hwnd = Make(10, 20, 150, 75);
        // A window started minimised has not yet been shown at its normal size, so its normal
        // rectangle is known from creation alone.
        ShowWindow(hwnd, c.then == Then::StartedMinimised ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
        if (c.then == Then::Minimised) ShowWindow(hwnd, SW_MINIMIZE);
        // Sizes sent while setting up would otherwise hide whether the new frame itself sends one.
        MessageLog().clear();

        // The extents change from 4, 4, 23, 4 to 1, 1, 20, 5. The outer 150x75 stays, so the
        // client area grows from 142x48 to 148x50.
        plat_test::ReportFrameExtents(hwnd, 1, 1, 20, 5);
        if (c.then != Then::Shown) {
            EXPECT_TRUE(IsIconic(hwnd));
            EXPECT_EQ(WindowRect(hwnd), (RECT{0, 768 - 32, 32, 768})) << "still the icon";
            EXPECT_TRUE(SizesOf(hwnd).empty()) << "an icon's size does not change";
            EXPECT_TRUE(For(hwnd, WM_MOVE).empty());
            if (c.restore == Restore::ByProgram) {
                ShowWindow(hwnd, SW_RESTORE);
            } else {
                plat::coreUserMinimized(hwnd, false);
            }
        }
        EXPECT_FALSE(IsIconic(hwnd));
        // Both ways of restoring must lead here: the outer rectangle as created, with the client
        // area reckoned from the new frame and not from the one in force when the window became an
        // icon.
        EXPECT_EQ(WindowRect(hwnd), (RECT{10, 20, 160, 95}));
        EXPECT_EQ(ClientRect(hwnd), (RECT{0, 0, 148, 50}));
        ASSERT_FALSE(SizesOf(hwnd).empty());
        EXPECT_EQ(SizesOf(hwnd).back(), (SizeMessage{SIZE_RESTORED, 148, 50}));
        EXPECT_EQ(plat_test::WindowPixel(hwnd, 147, 49), 0u) << "the surface follows";
        EXPECT_EQ(plat_test::WindowPixel(hwnd, 148, 0), 0xFFFFFFFFu);
        if (c.then == Then::Shown) {  // a restore tells only the size
            const auto moves = For(hwnd, WM_MOVE);
            ASSERT_EQ(moves.size(), 1u);
            // The new frame puts the client area at 10+1 = 11 and 20+20 = 40.
            EXPECT_EQ(moves[0].lParam, MAKELPARAM(11, 40)) << "the client area's new origin";
        }
        DestroyWindow(hwnd);
    }
}

// The frame arrives while a move by the user is still on its way to the
// program: the user's placement stands, in the new frame, and is not put
// back where the program had the window before.
TEST_F(WindowsTest, ANewFrameKeepsAMoveTheProgramHasNotHeardOfYet) {
    struct Case {
        const char* name;
        RECT clientNow;  // where the window manager has the client area
        RECT whole;      // what the platform then holds
    };
    // The whole is the client rectangle widened by the new frame: 214-1, 147-20, 356+1 and 195+5
    // give 213, 127, 357, 200. The last case differs: its client area is exactly where the old
    // frame put it (10+4, 20+23), so the user has not moved the window and the program's 10, 20,
    // 160, 95 stands.
    const Case cases[] = {
        {"moved", {214, 147, 356, 195}, {213, 127, 357, 200}},
        {"moved and sized", {213, 147, 384, 243}, {212, 127, 385, 248}},
        {"where the program put it", {14, 43, 156, 91}, {10, 20, 160, 95}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat_test::SetFrameExtents(4, 4, 23, 4);
        const HWND hwnd = Make(10, 20, 150, 75);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        // Passes the client rectangle along with the extents, so the platform can tell a move by
        // the user from a window that stayed in place.
        plat_test::ReportFrameExtents(hwnd, 1, 1, 20, 5, &c.clientNow);
        EXPECT_EQ(WindowRect(hwnd), c.whole);
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowsTest, WindowWordsAndParents) {
    const HWND top = Make(0, 0, 100, 100, kFramedStyle, 0, 7);
    // For a child window the menu argument carries its identifier, here 1015, which GWW_ID reads
    // back.
    const HWND child =
        CreateWindow("TestWindow", "", WS_CHILD, 0, 0, 10, 10, top, 1015, 7, nullptr);
    EXPECT_EQ(GetWindowWord(top, GWW_HINSTANCE), 7);
    EXPECT_EQ(GetWindowWord(child, GWW_ID), 1015);
    EXPECT_EQ(GetParent(child), top);
    // A top-level window without an owner has no parent: the result is 0 and not the desktop
    // window.
    EXPECT_EQ(GetParent(top), 0);
    EXPECT_EQ(GetWindow(top, GW_CHILD), child);
    EXPECT_TRUE(IsWindow(GetDesktopWindow()));
    EXPECT_EQ(ClientRect(GetDesktopWindow()), (RECT{0, 0, 1024, 768}));
}

}  // namespace
