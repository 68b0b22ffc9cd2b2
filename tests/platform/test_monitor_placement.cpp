// Saved placements against the monitors' work areas: a window whose title
// bar a work area shows stays exactly where it is; any other moves onto the
// nearest work area, keeping its size where it fits.
#include <gtest/gtest.h>

#include "platform/core/monitor_placement.h"

namespace plat {
// Failures name the rectangle as x, y and size.
void PrintTo(const ScreenRect& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ", " << r.width() << " x " << r.height() << ")";
}
}  // namespace plat

namespace {

using plat::ScreenRect;

ScreenRect At(int x, int y, int w, int h) { return ScreenRect{x, y, x + w, y + h}; }

const std::vector<ScreenRect> kScreen{At(0, 0, 1024, 768)};
// Two monitors side by side, the right one lower and smaller, with a panel
// along the top of the left one.
const std::vector<ScreenRect> kTwo{At(0, 30, 1024, 738), At(1024, 200, 800, 600)};
constexpr int kTitle = 23;

TEST(MonitorPlacement, WindowsTheWorkAreasShowOrNot) {
    struct Case {
        const char* name;
        std::vector<ScreenRect> areas;
        ScreenRect window;
        ScreenRect expected;
    };
    const Case cases[] = {
        {"inside: exact", kScreen, At(100, 80, 200, 120), At(100, 80, 200, 120)},
        {"mostly below the bottom, title bar shown: exact", kScreen, At(-20, 700, 100, 90),
         At(-20, 700, 100, 90)},
        {"32 px of the title bar at the left edge: exact", kScreen, At(-168, 10, 200, 120),
         At(-168, 10, 200, 120)},
        {"31 px at the left edge: moved in", kScreen, At(-169, 10, 200, 120), At(0, 10, 200, 120)},
        {"8 px of the title bar below the top: exact", kScreen, At(300, -15, 200, 120),
         At(300, -15, 200, 120)},
        {"7 px below the top: moved down", kScreen, At(300, -16, 200, 120), At(300, 0, 200, 120)},
        {"8 px above the bottom: exact", kScreen, At(300, 760, 200, 120), At(300, 760, 200, 120)},
        {"from a larger screen", kScreen, At(3000, 2000, 200, 120), At(824, 648, 200, 120)},
        {"the largest left edge", kScreen, At(32767, 80, 200, 120), At(824, 80, 200, 120)},
        {"the largest top edge", kScreen, At(100, 32767, 200, 120), At(100, 648, 200, 120)},
        {"far up and left", kScreen, At(-32768, -32768, 150, 75), At(0, 0, 150, 75)},
        {"larger than the screen, off it: shrunk to it", kScreen, At(5000, 100, 2000, 1500),
         At(0, 0, 1024, 768)},
        {"title bar under the panel: below it", kTwo, At(100, 10, 200, 120), At(100, 30, 200, 120)},
        {"on the right monitor: exact", kTwo, At(1500, 300, 200, 120), At(1500, 300, 200, 120)},
        {"above the right monitor, beside the left: nearest is the right", kTwo,
         At(1600, 20, 200, 120), At(1600, 200, 200, 120)},
        {"a monitor since unplugged: onto the one left", kScreen, At(1500, 300, 200, 120),
         At(824, 300, 200, 120)},
        {"no work areas known: unchanged", {}, At(3000, 2000, 200, 120), At(3000, 2000, 200, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::placeOnMonitors(c.window, kTitle, c.areas), c.expected);
    }
}

// The band that must show is the title bar's, however high the window.
TEST(MonitorPlacement, OnlyTheTitleBarCounts) {
    // Its body covers the screen, its title bar is above it.
    const ScreenRect tall = At(100, -40, 200, 600);
    EXPECT_FALSE(plat::titleBarShown(tall, kTitle, kScreen));
    EXPECT_EQ(plat::placeOnMonitors(tall, kTitle, kScreen), At(100, 0, 200, 600));
    // A frame reported thinner than the grab height still needs 8 rows.
    EXPECT_FALSE(plat::titleBarShown(At(0, -10, 200, 50), 0, kScreen));
    EXPECT_TRUE(plat::titleBarShown(At(0, -10, 200, 50), 18, kScreen));
}

}  // namespace
