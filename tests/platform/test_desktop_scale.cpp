// The desktop's mapping between the program's pixels and the screen's at
// a whole-number scale, and how the scale is chosen: the program must see
// the same numbers at every scale, and what it draws must fit the window
// it is shown in.
#include <string>

#include <gtest/gtest.h>

#include "platform/desktop/desktop_scale.h"

namespace {

using plat::FrameExtents;
using plat::PixelRect;
using plat::desk::chooseScale;
using plat::desk::ScreenScale;

RECT rect(int left, int top, int right, int bottom) {
    return RECT{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                static_cast<int16_t>(bottom)};
}

::testing::AssertionResult same(const RECT& want, const RECT& got) {
    if (want.left == got.left && want.top == got.top && want.right == got.right &&
        want.bottom == got.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.left << ", " << got.top << ", " << got.right << ", " << got.bottom
           << ") where (" << want.left << ", " << want.top << ", " << want.right << ", "
           << want.bottom << ") was wanted";
}

// One table for rectangles, their corners as points and their sizes as
// sizes: the screen's rectangle, what the program sees of it, and where the
// program's rectangle lands on the screen again.
TEST(DesktopScale, RectanglesPointsAndSizesBothWays) {
    struct Case {
        const char* what;
        int scale;
        RECT screen, program, shown;
    } cases[] = {
        {"scale 1 is the identity", 1, rect(-7, 3, 143, 78), rect(-7, 3, 143, 78),
         rect(-7, 3, 143, 78)},
        {"scale 1, a point far out", 1, rect(1500, 900, 1501, 901), rect(1500, 900, 1501, 901),
         rect(1500, 900, 1501, 901)},
        {"scale 2, even", 2, rect(0, 0, 300, 150), rect(0, 0, 150, 75), rect(0, 0, 300, 150)},
        {"scale 2, inside a frame", 2, rect(2, 20, 298, 144), rect(1, 10, 149, 72),
         rect(2, 20, 298, 144)},
        {"scale 2, odd sizes keep what fits", 2, rect(10, 10, 311, 161), rect(5, 5, 155, 80),
         rect(10, 10, 310, 160)},
        {"scale 2, an odd corner is its square's", 2, rect(11, 13, 311, 161), rect(5, 6, 155, 80),
         rect(10, 12, 310, 160)},
        {"scale 2, left of and above the screen", 2, rect(-3, -1, -1, 0), rect(-2, -1, -1, -1),
         rect(-4, -2, -2, -2)},
        {"scale 2, one screen pixel is no program pixel", 2, rect(4, 4, 5, 5), rect(2, 2, 2, 2),
         rect(4, 4, 4, 4)},
        {"scale 3, the widest gauge", 3, rect(0, 0, 765, 600), rect(0, 0, 255, 200),
         rect(0, 0, 765, 600)},
        {"scale 3, sizes one and two over", 3, rect(4, 5, 11, 19), rect(1, 1, 3, 5),
         rect(3, 3, 9, 15)},
        {"scale 3, negative and odd", 3, rect(-4, -3, 4, 0), rect(-2, -1, 0, 0),
         rect(-6, -3, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenScale scale(c.scale);
        EXPECT_TRUE(same(c.program, scale.toProgram(c.screen)));
        EXPECT_TRUE(same(c.shown, scale.toScreen(c.program)));
        // The corner as a point, the size as a size.
        const POINT corner = scale.toProgram(POINT{c.screen.left, c.screen.top});
        EXPECT_EQ(c.program.left, corner.x);
        EXPECT_EQ(c.program.top, corner.y);
        const POINT back = scale.toScreen(POINT{c.program.left, c.program.top});
        EXPECT_EQ(c.shown.left, back.x);
        EXPECT_EQ(c.shown.top, back.y);
        EXPECT_EQ(c.program.right - c.program.left,
                  scale.sizeToProgram(c.screen.right - c.screen.left));
        EXPECT_EQ(c.program.bottom - c.program.top,
                  scale.sizeToProgram(c.screen.bottom - c.screen.top));
        EXPECT_EQ(c.shown.right - c.shown.left, scale.toScreen(c.program.right - c.program.left));
        // A rectangle of the picture lands where the window's rectangle does.
        const PixelRect area = scale.toScreen(PixelRect{c.program.left, c.program.top,
                                                        c.program.right - c.program.left,
                                                        c.program.bottom - c.program.top});
        EXPECT_TRUE(same(c.shown, rect(area.x, area.y, area.x + area.width, area.y + area.height)));
    }
}

// A frame never thinner for the program than on the screen: the program's
// whole window then holds the real one, frame and all.
TEST(DesktopScale, FramesRoundUp) {
    struct Case {
        int scale;
        FrameExtents screen, program;
    } cases[] = {
        {1, {1, 1, 20, 5}, {1, 1, 20, 5}},
        {2, {1, 1, 20, 5}, {1, 1, 10, 3}},
        {2, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {3, {1, 2, 23, 6}, {1, 1, 8, 2}},
    };
    for (const Case& c : cases) {
        const FrameExtents got = ScreenScale(c.scale).toProgram(c.screen);
        EXPECT_EQ(c.program.left, got.left) << "scale " << c.scale;
        EXPECT_EQ(c.program.right, got.right) << "scale " << c.scale;
        EXPECT_EQ(c.program.top, got.top) << "scale " << c.scale;
        EXPECT_EQ(c.program.bottom, got.bottom) << "scale " << c.scale;
    }
}

// A work area holds what the program places in it on the screen too: each
// edge rounds inward.
TEST(DesktopScale, WorkAreasRoundInward) {
    struct Case {
        int scale;
        plat::ScreenRect screen, program;
    } cases[] = {
        {1, {0, 24, 1024, 768}, {0, 24, 1024, 768}},
        {2, {0, 24, 1024, 768}, {0, 12, 512, 384}},
        {2, {1, 23, 1023, 767}, {1, 12, 511, 383}},
        {3, {-5, 0, 1280, 1024}, {-1, 0, 426, 341}},
    };
    for (const Case& c : cases) {
        const std::vector<plat::ScreenRect> got = ScreenScale(c.scale).toProgramWithin({c.screen});
        ASSERT_EQ(1u, got.size());
        EXPECT_TRUE(got[0] == c.program)
            << "scale " << c.scale << ": (" << got[0].left << ", " << got[0].top << ", "
            << got[0].right << ", " << got[0].bottom << ")";
    }
}

// A popup asked for at a program point opens at the pointer when the
// pointer lies on that point's square.
TEST(DesktopScale, APointNearTheHintIsTheHint) {
    struct Case {
        int scale;
        POINT program, hint, screen;
    } cases[] = {
        {1, {22, 40}, {22, 40}, {22, 40}},
        {1, {22, 40}, {23, 40}, {22, 40}},
        {2, {11, 20}, {23, 41}, {23, 41}},  // in the square of (11, 20)
        {2, {11, 20}, {22, 40}, {22, 40}},
        {2, {11, 20}, {24, 41}, {22, 40}},  // the next square: not the pointer
        {3, {-1, 0}, {-2, 2}, {-2, 2}},
        {3, {-1, 0}, {0, 2}, {-3, 0}},
    };
    for (const Case& c : cases) {
        const POINT got = ScreenScale(c.scale).toScreenNear(c.program, c.hint);
        EXPECT_EQ(c.screen.x, got.x)
            << "scale " << c.scale << ", hint " << c.hint.x << ", " << c.hint.y;
        EXPECT_EQ(c.screen.y, got.y)
            << "scale " << c.scale << ", hint " << c.hint.x << ", " << c.hint.y;
    }
}

TEST(DesktopScale, TheScaleComesFromXftDpiOrTheOverride) {
    struct Case {
        const char* dpi;       // the resource's text, null when not set
        const char* override;  // WEXA_SCALE, null when not set
        int scale;
        bool ignored;  // the override is said to be ignored
    } cases[] = {
        {nullptr, nullptr, 1, false},  // no resource: 96 dpi
        {"96", nullptr, 1, false},
        {"120", nullptr, 1, false},
        {"143.9", nullptr, 1, false},
        {"144", nullptr, 2, false},  // one and a half: halves up
        {"192", nullptr, 2, false},
        {"192.0", nullptr, 2, false},
        {" 192 ", nullptr, 2, false},
        {"240", nullptr, 3, false},
        {"288", nullptr, 3, false},
        {"48", nullptr, 1, false},  // never below 1
        {"1", nullptr, 1, false},
        {"100000", nullptr, 8, false},  // never past the largest
        {"", nullptr, 1, false},        // unreadable: 96 dpi
        {"big", nullptr, 1, false},
        {"192dpi", nullptr, 1, false},
        {"-192", nullptr, 1, false},
        {"nan", nullptr, 1, false},
        {"inf", nullptr, 1, false},
        {"192", "1", 1, false},  // the override wins either way
        {"96", "2", 2, false},
        {nullptr, "3", 3, false},
        {"96", "8", 8, false},
        {"96", "02", 2, false},
        {"96", "", 1, false},  // empty: as if not set
        // Anything else is as if it were not set, and said.
        {"288", " 2", 3, true},
        {"288", "2 ", 3, true},
        {"288", "+2", 3, true},
        {"96", "40", 1, true},
        {"192", "9", 2, true},
        {"192", "999999", 2, true},
        {"192", "0", 2, true},
        {"192", "-2", 2, true},
        {"192", "2.5", 2, true},
        {"96", "two", 1, true},
        {"96", "99999999999999999999", 1, true},
    };
    for (const Case& c : cases) {
        std::string ignored;
        EXPECT_EQ(c.scale, chooseScale(c.dpi, c.override, &ignored))
            << "Xft.dpi " << (c.dpi ? c.dpi : "(not set)") << ", WEXA_SCALE "
            << (c.override ? c.override : "(not set)");
        if (c.ignored)
            EXPECT_EQ("WEXA_SCALE=\"" + std::string(c.override) +
                          "\" ignored: not a whole number from 1 to 8",
                      ignored);
        else EXPECT_EQ("", ignored) << "WEXA_SCALE " << (c.override ? c.override : "(not set)");
    }
}

// The line about an ignored value stays one short line, whatever it holds.
TEST(DesktopScale, AnIgnoredValueIsShownOnOneShortLine) {
    std::string ignored;
    EXPECT_EQ(1, chooseScale(nullptr, "2\n\tx", &ignored));
    EXPECT_EQ("WEXA_SCALE=\"2??x\" ignored: not a whole number from 1 to 8", ignored);
    EXPECT_EQ(1, chooseScale(nullptr, std::string(1000, '7').c_str(), &ignored));
    EXPECT_EQ(
        "WEXA_SCALE=\"" + std::string(32, '7') + "...\" ignored: not a whole number from 1 to 8",
        ignored);
}

}  // namespace
