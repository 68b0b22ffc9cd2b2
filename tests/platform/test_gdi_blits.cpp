// Pattern fills and block copies: clipping at both ends, overlap within
// one context, and the black-and-white rule between depths.
#include "tests/platform/test_gdi_fixture.h"

namespace {

using BlitsTest = GdiTest;

PixelSet Rect(int left, int top, int right, int bottom) {
    PixelSet out;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) out.insert({x, y});
    return out;
}

TEST_F(BlitsTest, PatBltFillsTheClippedRectangle) {
    struct Case {
        const char* name;
        int x, y, w, h;
        PixelSet filled;
    } cases[] = {
        {"inside", 1, 2, 3, 2, Rect(1, 2, 4, 4)},
        {"over the top-left corner", -2, -3, 4, 5, Rect(0, 0, 2, 2)},
        {"over the bottom-right corner", 4, 3, 100, 100, Rect(4, 3, 6, 5)},
        {"a negative size reaches back", 3, 3, -2, -2, Rect(1, 1, 3, 3)},
        {"empty", 2, 2, 0, 3, {}},
        {"wholly outside", -10, 7, 5, 5, {}},
        {"far off", -2000000000, -2000000000, 2000000001, 2000000001, Rect(0, 0, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat_test::Reset();
        const HDC dc = Canvas(6, 5);
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        EXPECT_TRUE(PatBlt(dc, c.x, c.y, c.w, c.h, PATCOPY));
        EXPECT_EQ(Marked(dc, 6, 5), c.filled);
    }
}

TEST_F(BlitsTest, PatBltOperations) {
    const HDC dc = Canvas(2, 1);
    SelectObject(dc, CreateSolidBrush(PALETTEINDEX(13)));
    EXPECT_TRUE(PatBlt(dc, 0, 0, 2, 1, PATCOPY));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 0, 0));
    EXPECT_TRUE(PatBlt(dc, 0, 0, 1, 1, BLACKNESS));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_TRUE(PatBlt(dc, 0, 0, 2, 1, WHITENESS));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));

    SelectObject(dc, GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(PatBlt(dc, 0, 0, 2, 1, PATCOPY));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255)) << "the null brush paints nothing";
    EXPECT_FALSE(PatBlt(dc, 0, 0, 2, 1, 0x00550009UL)) << "an operation we do not offer";
    EXPECT_FALSE(PatBlt(0, 0, 0, 2, 1, WHITENESS));
}

// A 4 x 3 source of distinct colours copied into a 5 x 4 white target.
class CopyTest : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        src = Canvas(4, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) SetPixel(src, x, y, Colour(x, y));
        dest = Canvas(5, 4);
    }
    static COLORREF Colour(int x, int y) { return RGB(10 + x, 20 + y, 30); }

    // What dest holds: the source pixel each spot came from, or -1,-1.
    PixelSet From(int dx, int dy) const {
        PixelSet out;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                const COLORREF c = GetPixel(dest, x, y);
                if (c == RGB(255, 255, 255)) continue;
                const int sx = GetRValue(c) - 10, sy = GetGValue(c) - 20;
                EXPECT_EQ(sx, x - dx) << "at " << x << "," << y;
                EXPECT_EQ(sy, y - dy) << "at " << x << "," << y;
                out.insert({sx, sy});
            }
        }
        return out;
    }
    HDC src = 0, dest = 0;
};

TEST_F(CopyTest, SourceCopyTakesWhatLiesInsideBothContexts) {
    struct Case {
        const char* name;
        int x, y, w, h, srcX, srcY;
        PixelSet copied;  // source pixels that arrive
    } cases[] = {
        {"whole", 1, 1, 4, 3, 0, 0, Rect(0, 0, 4, 3)},
        {"past the destination's right and bottom", 3, 2, 4, 3, 0, 0, Rect(0, 0, 2, 2)},
        {"before the destination's left and top", -1, -2, 4, 3, 0, 0, Rect(1, 2, 4, 3)},
        {"past the source's right and bottom", 0, 0, 5, 4, 2, 1, Rect(2, 1, 4, 3)},
        {"before the source's left and top", 0, 0, 3, 3, -1, -1, Rect(0, 0, 2, 2)},
        {"off both at once", -1, 0, 9, 9, 1, -1, Rect(2, 0, 4, 3)},
        {"wholly off the source", 0, 0, 5, 4, 4, 0, {}},
        {"empty", 0, 0, 0, 3, 0, 0, {}},
        {"far off", 2000000000, 0, 5, 5, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatBlt(dest, 0, 0, 5, 4, WHITENESS);
        EXPECT_TRUE(BitBlt(dest, c.x, c.y, c.w, c.h, src, c.srcX, c.srcY, SRCCOPY));
        EXPECT_EQ(From(c.x - c.srcX, c.y - c.srcY), c.copied);
    }
}

TEST_F(CopyTest, ACopyWithinOneContextReadsTheSourceBeforeWriting) {
    EXPECT_TRUE(BitBlt(src, 1, 0, 3, 3, src, 0, 0, SRCCOPY));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(GetPixel(src, 0, y), Colour(0, y)) << "column 0 stays";
        for (int x = 1; x < 4; ++x)
            EXPECT_EQ(GetPixel(src, x, y), Colour(x - 1, y)) << x << "," << y;
    }
}

TEST_F(CopyTest, BlitWithoutASourceUsesTheOperationOnly) {
    EXPECT_TRUE(BitBlt(dest, 1, 1, 2, 2, 0, 0, 0, BLACKNESS));
    EXPECT_EQ(Marked(dest, 5, 4), Rect(1, 1, 3, 3));
    EXPECT_FALSE(BitBlt(dest, 0, 0, 2, 2, 0, 0, 0, SRCCOPY)) << "a copy needs a source";
    EXPECT_FALSE(BitBlt(0, 0, 0, 2, 2, src, 0, 0, SRCCOPY));
}

// Between depths only black and white survive: a monochrome source is
// already black and white, and into a monochrome target only white stays
// white.
TEST_F(BlitsTest, CopiesBetweenDepthsKeepOnlyBlackAndWhite) {
    const COLORREF row[] = {RGB(255, 255, 255), PALETTEINDEX(19), RGB(254, 255, 255),
                            RGB(192, 192, 192), PALETTEINDEX(13), RGB(0, 0, 0)};
    const COLORREF asMono[] = {RGB(255, 255, 255), RGB(255, 255, 255), 0, 0, 0, 0};
    const HDC colour = Canvas(6, 1);
    for (int x = 0; x < 6; ++x) SetPixel(colour, x, 0, row[x]);

    const HDC mono = CreateCompatibleDC(0);
    SelectObject(mono, CreateCompatibleBitmap(mono, 6, 1));
    EXPECT_TRUE(BitBlt(mono, 0, 0, 6, 1, colour, 0, 0, SRCCOPY));
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(GetPixel(mono, x, 0), asMono[x]) << "colour to mono, x " << x;

    const HDC back = Canvas(6, 1);
    PatBlt(back, 0, 0, 6, 1, BLACKNESS);
    SetPixel(back, 5, 0, PALETTEINDEX(14));
    EXPECT_TRUE(BitBlt(back, 0, 0, 5, 1, mono, 0, 0, SRCCOPY));
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(GetPixel(back, x, 0), asMono[x]) << "mono to colour, x " << x;
    EXPECT_EQ(GetPixel(back, 5, 0), RGB(0, 255, 0)) << "outside the copy";

    // Pens and brushes follow the same rule on a monochrome target.
    SelectObject(mono, CreateSolidBrush(RGB(250, 250, 250)));
    PatBlt(mono, 0, 0, 6, 1, PATCOPY);
    EXPECT_EQ(GetPixel(mono, 0, 0), RGB(0, 0, 0));
    SelectObject(mono, GetStockObject(WHITE_PEN));
    MoveTo(mono, 0, 0);
    LineTo(mono, 6, 0);
    EXPECT_EQ(GetPixel(mono, 5, 0), RGB(255, 255, 255));
}

}  // namespace

namespace {

// A picture holds a byte per pixel while its colours fit a table of 256;
// the 257th colour turns it into words. Every pixel keeps its colour
// across the change and through a copy onto a picture of another table.
TEST_F(BlitsTest, MoreColoursThanATableHoldsKeepEveryPixel) {
    const int w = 300, h = 2;
    const HDC many = Canvas(w, h);
    const HDC copy = Canvas(w, h);
    auto colorAt = [](int x) { return RGB(x % 256, x / 256 * 40 + 1, 7); };
    for (int x = 0; x < w; ++x) SetPixel(many, x, 0, colorAt(x));
    // Row 1 stays white: the copy must also bring the unchanged row over.
    SetPixel(copy, 5, 1, RGB(0, 0, 255));
    EXPECT_TRUE(BitBlt(copy, 0, 0, w, h, many, 0, 0, SRCCOPY));
    // The same colours as lines on a fresh fill, whose untouched row is
    // set only after the picture has turned into words.
    const HDC lines = Canvas(w, h);
    for (int x = 0; x < w; ++x) {
        const HGDIOBJ old = SelectObject(lines, CreatePen(PS_SOLID, 1, colorAt(x)));
        MoveTo(lines, x, 0);
        LineTo(lines, x + 1, 0);
        DeleteObject(SelectObject(lines, old));
    }
    for (int x = 0; x < w; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(GetPixel(many, x, 0), colorAt(x));
        EXPECT_EQ(GetPixel(copy, x, 0), colorAt(x));
        EXPECT_EQ(GetPixel(copy, x, 1), RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(lines, x, 0), colorAt(x));
        EXPECT_EQ(GetPixel(lines, x, 1), RGB(255, 255, 255));
    }
}

// A colour not in the static palette (the icon frame's gray) on one
// picture and a copy onto a picture that has not seen it.
TEST_F(BlitsTest, ACopyBringsColoursTheTargetHasNotSeen) {
    const HDC from = Canvas(4, 1), to = Canvas(4, 1);
    SetPixel(from, 1, 0, RGB(96, 96, 96));
    SetPixel(to, 2, 0, RGB(1, 2, 3));
    EXPECT_TRUE(BitBlt(to, 0, 0, 4, 1, from, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(to, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(to, 1, 0), RGB(96, 96, 96));
    EXPECT_EQ(GetPixel(to, 2, 0), RGB(255, 255, 255));
}

}  // namespace
