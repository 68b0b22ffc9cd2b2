// The placement from the settings file against the monitors: the gauge
// opens exactly where the file says when a monitor shows its title bar,
// else on the nearest monitor's work area; either way the next save writes
// where the window is.
#include <string>

#include "platform/kernel.h"
#include "program_harness.h"
#include "settings/settings_file.h"

namespace {

struct Case {
    const char* name;
    std::vector<plat_test::WorkArea> areas;  // none: the whole 1024 x 768 screen
    int x, y, width, height;                 // in the file
    int expectedX, expectedY, expectedWidth, expectedHeight;
};

class PlacementOnMonitors : public ::testing::Test {
protected:
    void SetUp() override { harness::StartClean(); }

    HWND StartFrom(const Case& c) {
        harness::StartClean();
        plat_test::SetFrameExtents(4, 4, 23, 4);
        plat_test::SetWorkAreas(c.areas);
        harness::WriteIni(
            "[Position]\nHorizontal=" + std::to_string(c.x) + "\nVertical=" + std::to_string(c.y) +
            "\nWidth=" + std::to_string(c.width) + "\nHeight=" + std::to_string(c.height) + "\n");
        return harness::StartMainWindow();
    }
};

TEST_F(PlacementOnMonitors, OpensWhereAMonitorShowsItAndSavesWhereItIs) {
    const std::vector<plat_test::WorkArea> leftOnly{{0, 0, 1024, 768}};
    const Case cases[] = {
        {"shown: exact", {}, 100, 80, 200, 120, 100, 80, 200, 120},
        {"partly off, title bar shown: exact", {}, -20, 700, 100, 90, -20, 700, 100, 90},
        {"from a larger screen", {}, 3000, 2000, 200, 120, 824, 648, 200, 120},
        {"the largest left edge", {}, 32767, 80, 200, 120, 824, 80, 200, 120},
        {"the largest top edge", {}, 100, 32767, 200, 120, 100, 648, 200, 120},
        {"a right monitor since unplugged", leftOnly, 1500, 300, 200, 120, 824, 300, 200, 120},
        {"on the right monitor while it is there",
         {{0, 0, 1024, 768}, {1024, 0, 2048, 768}},
         1500,
         300,
         200,
         120,
         1500,
         300,
         200,
         120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = StartFrom(c);
        RECT r;
        GetWindowRect(window, &r);
        EXPECT_EQ(r.left, c.expectedX);
        EXPECT_EQ(r.top, c.expectedY);
        EXPECT_EQ(r.right - r.left, c.expectedWidth);
        EXPECT_EQ(r.bottom - r.top, c.expectedHeight);
        SendMessage(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(static_cast<int16_t>(GetPrivateProfileInt("Position", "Horizontal", -1, IniPath)),
                  c.expectedX);
        EXPECT_EQ(static_cast<int16_t>(GetPrivateProfileInt("Position", "Vertical", -1, IniPath)),
                  c.expectedY);
        EXPECT_EQ(GetPrivateProfileInt("Position", "Width", -1, IniPath),
                  static_cast<UINT>(c.expectedWidth));
        EXPECT_EQ(GetPrivateProfileInt("Position", "Height", -1, IniPath),
                  static_cast<UINT>(c.expectedHeight));
    }
}

// A screen that shrinks or loses a monitor under the running gauge: the
// gauge comes back onto the nearest work area where start-up would have
// put it, and saves that; one still shown stays exactly where it is.
TEST_F(PlacementOnMonitors, ComesBackWhenTheScreenShrinksWhileRunning) {
    struct Shrink {
        const char* name;
        std::vector<plat_test::WorkArea> before, after;
        int x, y;  // 200 x 120 in the file
        int expectedX, expectedY;
    };
    const std::vector<plat_test::WorkArea> two{{0, 0, 1024, 768}, {1024, 0, 2048, 768}};
    const std::vector<plat_test::WorkArea> left{{0, 0, 1024, 768}};
    const Shrink cases[] = {
        {"the right monitor unplugged", two, left, 1500, 300, 824, 300},
        {"a smaller screen", {{0, 0, 1600, 1200}}, {{0, 0, 800, 600}}, 1300, 900, 600, 480},
        {"a panel over its title bar", left, {{0, 40, 1024, 768}}, 300, 10, 300, 40},
        {"still shown after the change: exact", two, left, 900, 300, 900, 300},
        {"a screen that grows: exact", left, two, 100, 80, 100, 80},
    };
    for (const Shrink& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = StartFrom(Case{c.name, c.before, c.x, c.y, 200, 120, 0, 0, 0, 0});
        RECT r;
        GetWindowRect(window, &r);
        ASSERT_EQ(r.left, c.x);
        plat_test::ChangeWorkAreas(c.after);
        plat_test::PumpMessages();
        GetWindowRect(window, &r);
        EXPECT_EQ(r.left, c.expectedX);
        EXPECT_EQ(r.top, c.expectedY);
        EXPECT_EQ(r.right - r.left, 200);
        EXPECT_EQ(r.bottom - r.top, 120);
        SendMessage(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(static_cast<int16_t>(GetPrivateProfileInt("Position", "Horizontal", -1, IniPath)),
                  c.expectedX);
        EXPECT_EQ(static_cast<int16_t>(GetPrivateProfileInt("Position", "Vertical", -1, IniPath)),
                  c.expectedY);
    }
}

}  // namespace
