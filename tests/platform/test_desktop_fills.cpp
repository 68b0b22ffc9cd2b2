// The gauge's new columns sent as rectangles of one colour: painted on the
// screen they must give exactly the columns at the scale, every screen
// pixel once, and they must never cost more bytes than the pixels would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop/desktop_fills.h"

namespace {

using plat::desk::ColourFills;
using plat::desk::FillPlan;
using plat::desk::FillRect;
using plat::desk::ScreenScale;

// Columns drawn as text, one string a column, one letter a pixel; the
// letter is the colour.
std::vector<uint32_t> rowsOf(const std::vector<std::string>& columns) {
    const size_t height = columns[0].size();
    std::vector<uint32_t> words;
    for (size_t y = 0; y < height; ++y)
        for (const std::string& c : columns)
            words.push_back(static_cast<uint32_t>(c[y]) * 0x010101u);
    return words;
}

// The plan painted on a screen of the picture's size at the scale, where
// 0 is a pixel no rectangle covered; a pixel covered twice fails.
::testing::AssertionResult paint(const FillPlan& plan, int screenWidth, int screenHeight,
                                 std::vector<uint32_t>* screen) {
    screen->assign(static_cast<size_t>(screenWidth) * screenHeight, 0);
    for (int c = 0; c < plan.colourCount(); ++c) {
        const ColourFills& fill = plan.colour(c);
        for (const FillRect& r : fill.rects) {
            for (int y = r.y; y < r.y + r.height; ++y)
                for (int x = r.x; x < r.x + r.width; ++x) {
                    if (x < 0 || y < 0 || x >= screenWidth || y >= screenHeight)
                        return ::testing::AssertionFailure()
                               << "a rectangle reaches (" << x << ", " << y << ")";
                    uint32_t& at = (*screen)[static_cast<size_t>(y) * screenWidth + x];
                    if (at)
                        return ::testing::AssertionFailure()
                               << "(" << x << ", " << y << ") filled twice";
                    at = fill.word;
                }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(DesktopFills, RectanglesShowTheColumnsAtTheScale) {
    struct Case {
        const char* what;
        std::vector<std::string> columns;
        int scale, top, x, wrap;  // the columns land from picture column x on, round a ring of wrap
        int rects;                // how many the plan should need
    } cases[] = {
        {"a quiet column: background with a stroke", {"aaaabaaa"}, 1, 0, 3, 10, 3},
        {"the same at scale 2, lower in the picture", {"aaaabaaa"}, 2, 5, 3, 10, 3},
        {"scale 3, the stroke at the ends", {"baaaaaab"}, 3, 0, 0, 4, 3},
        {"two columns with the same background merge", {"aaabbaaa", "aaaabaaa"}, 2, 0, 1, 10, 5},
        {"identical columns: one rectangle a run", {"aacca", "aacca", "aacca"}, 2, 1, 2, 10, 3},
        {"bars: two colours, a run each", {"aaaaabbb", "aaabbbbb"}, 2, 0, 4, 10, 4},
        {"round the ring: the last column and column 0 do not merge",
         {"aaaa", "aaaa"},
         2,
         0,
         9,
         10,
         2},
        {"a single pixel", {"c"}, 2, 7, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenScale scale(c.scale);
        const int count = static_cast<int>(c.columns.size());
        const int height = static_cast<int>(c.columns[0].size());
        const std::vector<uint32_t> words = rowsOf(c.columns);
        FillPlan plan;
        ASSERT_TRUE(plan.make(words.data(), count, height, c.top, c.x, c.wrap, scale, 1 << 30));
        int rects = 0;
        for (int i = 0; i < plan.colourCount(); ++i)
            rects += static_cast<int>(plan.colour(i).rects.size());
        EXPECT_EQ(c.rects, rects);
        EXPECT_EQ(plan.colourCount() * (plat::desk::kGcChangeBytes + plat::desk::kFillListBytes) +
                      rects * plat::desk::kFillRectBytes,
                  plan.bytes());

        const int screenWidth = scale.toScreen(c.wrap),
                  screenHeight = scale.toScreen(c.top + height);
        std::vector<uint32_t> screen;
        ASSERT_TRUE(paint(plan, screenWidth, screenHeight, &screen));
        for (int sy = 0; sy < screenHeight; ++sy)
            for (int sx = 0; sx < screenWidth; ++sx) {
                const int px = scale.toProgram(sx), py = scale.toProgram(sy) - c.top;
                const int column =
                    ((px - c.x) % c.wrap + c.wrap) % c.wrap;  // which of the columns is there
                const bool ours = column < count && py >= 0;
                const std::string* shownColumn =
                    ours ? &c.columns[static_cast<size_t>(column)] : nullptr;
                const char letter = shownColumn ? (*shownColumn)[static_cast<size_t>(py)] : 0;
                const uint32_t shown = screen[static_cast<size_t>(sy) * screenWidth + sx];
                ASSERT_EQ(static_cast<uint32_t>(letter) * 0x010101u, shown)
                    << "at (" << sx << ", " << sy << ")";
            }
    }
}

// A column of many colours sends fewer bytes as its pixels: the plan gives
// up as soon as it would cost as much, and is good again for the next one.
TEST(DesktopFills, GivesUpWhereThePixelsCostLess) {
    const ScreenScale scale(1);
    const std::vector<uint32_t> noisy = rowsOf({"abcdefghijklmnop"});
    const long image = plat::desk::kImageBytes + 4 * 16;
    FillPlan plan;
    EXPECT_FALSE(plan.make(noisy.data(), 1, 16, 0, 0, 1, scale, image));

    const std::vector<uint32_t> quiet = rowsOf({"aaaaaaaaaaaaaaab"});
    ASSERT_TRUE(plan.make(quiet.data(), 1, 16, 0, 0, 1, scale, image));
    EXPECT_LT(plan.bytes(), image);
    ASSERT_EQ(2, plan.colourCount());
    EXPECT_EQ(1u, plan.colour(0).rects.size());
    EXPECT_EQ(1u, plan.colour(1).rects.size());
}

}  // namespace
