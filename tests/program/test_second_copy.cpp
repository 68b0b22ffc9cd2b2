// A second copy's start: it sees the first copy's windows through the
// remote-window table, focuses the highest of them and creates nothing.
// Last, the whole hand-over between two processes on a real socket.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/instance_rendezvous.h"
#include "program_harness.h"
#include "resources/resource_ids.h"

namespace rv = plat::rendezvous;

namespace {

class SecondCopy : public ::testing::Test {
protected:
    void SetUp() override {
        harness::StartClean();
        focused_.clear();
    }
    void Remote(std::vector<plat::RemoteWindow> windows) {
        plat::setRemoteWindows(std::move(windows), [this](HWND hwnd) {
            focused_.push_back(hwnd);
            return true;
        });
    }
    std::vector<HWND> focused_;
};

TEST_F(SecondCopy, TheWalkSeesTheFirstCopysWindowsInItsOrderAfterOurOwn) {
    HWND own = harness::PlainWindow(80, 40, 9);
    Remote({{0x0200, 3}, {0x0150, 1}, {0x0140, 1}});
    std::vector<HWND> walk;
    std::vector<WORD> words;
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        walk.push_back(w);
        words.push_back(GetWindowWord(w, GWW_HINSTANCE));
    }
    EXPECT_EQ(walk, (std::vector<HWND>{own, 0x0200, 0x0150, 0x0140}));
    EXPECT_EQ(words, (std::vector<WORD>{9, 3, 1, 1}));
    EXPECT_TRUE(IsWindow(0x0150));
    EXPECT_FALSE(IsWindow(0x0151));
    // Our own windows never take a handle the other copy uses.
    Remote({{0x0150, 1}});
    for (int i = 0; i < 400; ++i) EXPECT_NE(harness::PlainWindow(10, 10, 9), 0x0150);
}

TEST_F(SecondCopy, SetFocusOnARemoteWindowAsksTheFirstCopyAndLeavesOursAlone) {
    HWND own = harness::PlainWindow(80, 40, 9);
    SetFocus(own);
    Remote({{0x0150, 1}});
    EXPECT_EQ(SetFocus(0x0150), own);
    EXPECT_EQ(focused_, std::vector<HWND>{0x0150});
    EXPECT_EQ(GetFocus(), own);
    // A failed request reports failure.
    plat::setRemoteWindows({{0x0150, 1}}, [](HWND) { return false; });
    EXPECT_EQ(SetFocus(0x0150), 0);
}

TEST_F(SecondCopy, FocusesTheHighestWindowOfThePreviousInstanceAndCreatesNothing) {
    harness::WriteIni("[Controls]\nSampleInterval=7\nStayOnTop=1\n");
    // Another program's window lies above the first copy's dialog.
    Remote({{0x0300, 4}, {0x0150, 1}, {0x0140, 1}});
    EXPECT_EQ(WinMain(2, 1, "", SW_SHOWNORMAL), 0);
    EXPECT_EQ(focused_, std::vector<HWND>{0x0150});
    EXPECT_EQ(plat_test::WindowCount(), 0);
    EXPECT_EQ(plat_test::TimerCount(), 0);
    EXPECT_EQ(GetSampleInterval(), 1);  // no settings were read
    EXPECT_EQ(CreateWindow("WEXAWClass", "x", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 2, nullptr), 0);
}

// The first copy is this process; the second a child started from the
// same state, as a fresh process would be.
class TwoProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        harness::StartClean();
        char pattern[] = "/tmp/wexa-copies-XXXXXX";
        folder_ = mkdtemp(pattern);
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        setenv("DISPLAY", ":42", 1);
        std::string error;
        // The first copy's display is the same one, spelled otherwise.
        ASSERT_EQ(rv::claim(rv::placeIn(folder_, rv::displayKey("unix:42.0")), harness::kInstance,
                            &error),
                  rv::Claim::First)
            << error;
    }
    void TearDown() override {
        rv::release();
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    // The second copy's main, up to WinMain; its exit code: WinMain's
    // result, 20 when it did not find the first copy, 21 when it made a
    // window.
    int RunSecondCopy() {
        const pid_t pid = fork();
        if (pid == 0) {
            plat_test::Reset();
            HINSTANCE previous = 0;
            if (!rv::joinRunningCopy(harness::kInstance, &previous)) _exit(20);
            const int result = WinMain(harness::kInstance, previous, "", SW_SHOWNORMAL);
            _exit(plat_test::WindowCount() ? 21 : result);
        }
        int status = -1;
        // The first copy's loop meanwhile.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            MSG msg;
            if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
            usleep(500);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string folder_;
};

TEST_F(TwoProcesses, TheFirstCopysOpenDialogGetsTheFocus) {
    HWND main = harness::StartMainWindow();
    SendMessage(main, WM_SYSCOMMAND, IDM_CONTROLS, 0);
    HWND dialog = GetWindow(GetDesktopWindow(), GW_CHILD);
    ASSERT_NE(dialog, main);
    ASSERT_EQ(GetParent(dialog), main);
    SetFocus(main);
    RECT before;
    GetWindowRect(main, &before);

    EXPECT_EQ(RunSecondCopy(), 0);
    // The dialog passes the focus on to the control that had it last.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_INTERVAL));
    RECT after;
    GetWindowRect(main, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(TwoProcesses, AMinimisedFirstCopyIsFocusedButStaysAnIcon) {
    HWND main = harness::StartMainWindow(SW_SHOWMINIMIZED);
    HWND other = harness::PlainWindow(80, 40, 9);
    SetFocus(other);
    plat_test::PumpMessages();
    const int activations = plat_test::ActivationCount(main);

    EXPECT_EQ(RunSecondCopy(), 0);
    EXPECT_EQ(GetFocus(), main);
    EXPECT_TRUE(IsIconic(main));
    EXPECT_EQ(plat_test::ActivationCount(main), activations);
}

}  // namespace
