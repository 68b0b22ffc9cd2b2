// Lines: the exact pixels of each kind of line, the current position, the
// graph's one-column walk and clipping at far-off coordinates.
#include <algorithm>
#include <climits>
#include <queue>

#include "tests/platform/test_gdi_fixture.h"

namespace {

using LinesTest = GdiTest;

struct LineCase {
    const char* name;
    int x0, y0, x1, y1;
    PixelSet pixels;  // never the end pixel
};

// A half-way minor step rounds toward the start: see the steep and the
// shallow rising cases.
const LineCase kLines[] = {
    {"vertical down", 5, 2, 5, 6, {{5, 2}, {5, 3}, {5, 4}, {5, 5}}},
    {"vertical up", 5, 6, 5, 2, {{5, 6}, {5, 5}, {5, 4}, {5, 3}}},
    {"horizontal right", 1, 3, 4, 3, {{1, 3}, {2, 3}, {3, 3}}},
    {"horizontal left", 4, 3, 1, 3, {{4, 3}, {3, 3}, {2, 3}}},
    {"steep, a tie at the middle step", 2, 1, 3, 5, {{2, 1}, {2, 2}, {2, 3}, {3, 4}}},
    {"steep up and left", 6, 7, 4, 1, {{6, 7}, {6, 6}, {5, 5}, {5, 4}, {5, 3}, {4, 2}}},
    {"shallow, ties at odd steps", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
    {"shallow up and left", 6, 4, 1, 2, {{6, 4}, {5, 4}, {4, 3}, {3, 3}, {2, 2}}},
    {"diagonal", 1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},
    {"single step across", 3, 3, 4, 3, {{3, 3}}},
    {"single step diagonal", 3, 3, 2, 4, {{3, 3}}},
    {"zero length", 3, 3, 3, 3, {}},
};

TEST_F(LinesTest, EachLineSetsExactlyItsPixelsAndNeverItsEnd) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.name);
        plat_test::Reset();
        const HDC dc = Canvas(8, 8);
        MoveTo(dc, c.x0, c.y0);
        EXPECT_TRUE(LineTo(dc, c.x1, c.y1));
        EXPECT_EQ(Marked(dc, 8, 8), c.pixels);
        EXPECT_EQ(GetPixel(dc, c.x0, c.y0) == RGB(0, 0, 0), !c.pixels.empty())
            << "the start is set";
        const DWORD at = MoveTo(dc, 0, 0);
        EXPECT_EQ(LOWORD(at), c.x1) << "the position moved to the end";
        EXPECT_EQ(HIWORD(at), c.y1);
    }
}

// The graph's strokes between neighbouring columns and its bars, at every
// length: step i of n lies i rows on, in the next column once its minor
// offset round(i / n), a half toward the start, reaches 1.
TEST_F(LinesTest, SteepLinesOneColumnAcrossStepOverAtTheirMiddle) {
    const int size = 12;
    for (int across = -1; across <= 1; ++across) {
        for (int n = 1; n < size - 1; ++n) {
            for (int down : {1, -1}) {
                if (across != 0 && n == 1) continue;  // a diagonal step: x is the major axis
                SCOPED_TRACE(testing::Message() << "across " << across << ", " << n << " rows "
                                                << (down > 0 ? "down" : "up"));
                plat_test::Reset();
                const HDC dc = Canvas(size, size);
                const int x0 = 5, y0 = down > 0 ? 0 : size - 1;
                MoveTo(dc, x0, y0);
                LineTo(dc, x0 + across, y0 + down * n);
                PixelSet expected;
                for (int i = 0; i < n; ++i)
                    expected.insert({x0 + (2 * i + n - 1 >= 2 * n ? across : 0), y0 + down * i});
                EXPECT_EQ(Marked(dc, size, size), expected);
            }
        }
    }
}

TEST_F(LinesTest, MoveToReturnsThePreviousPositionAsTwoWords) {
    const HDC dc = Canvas(4, 4);
    EXPECT_EQ(MoveTo(dc, -3, 7), 0u) << "a context starts at the origin";
    const DWORD previous = MoveTo(dc, 1, 1);
    EXPECT_EQ(LOWORD(previous), 0xFFFD) << "x low, as a 16-bit value";
    EXPECT_EQ(HIWORD(previous), 7);
    EXPECT_EQ(MoveTo(0, 1, 1), 0u) << "no context";
    EXPECT_FALSE(LineTo(0, 2, 2));
}

// The painter's line mode: from the right edge, one column per stroke
// toward the left, then a last vertical stroke on column 0.
TEST_F(LinesTest, OneColumnStepsMakeOneConnectedTraceThroughEverySample) {
    const int width = 8, height = 16;
    const int rows[width] = {15, 0, 0, 9, 2, 3, 14, 6};  // by column
    const int older = 4;                                 // the sample before column 0
    const HDC dc = Canvas(width, height);
    MoveTo(dc, width - 1, rows[width - 1]);
    for (int x = width - 2; x >= 0; --x) LineTo(dc, x, rows[x]);
    LineTo(dc, 0, older);

    const PixelSet trace = Marked(dc, width, height);
    for (int x = 0; x < width; ++x)
        EXPECT_TRUE(trace.count({x, rows[x]})) << "sample of column " << x;
    EXPECT_FALSE(trace.count({0, older})) << "the last stroke's end";
    for (const auto& p : trace) {
        const int x = p.first;
        // Column 0's left stroke is the last one, which stops short of older.
        const int toward = older < rows[0] ? older + 1 : older - 1;
        const int lo = x == 0 ? std::min(rows[0], toward) : std::min(rows[x], rows[x - 1]);
        const int hi = x == 0 ? std::max(rows[0], toward) : std::max(rows[x], rows[x - 1]);
        const int loRight = x + 1 < width ? std::min(rows[x], rows[x + 1]) : rows[x];
        const int hiRight = x + 1 < width ? std::max(rows[x], rows[x + 1]) : rows[x];
        EXPECT_TRUE((p.second >= lo && p.second <= hi) ||
                    (p.second >= loRight && p.second <= hiRight))
            << "pixel (" << x << ", " << p.second << ") strays from its strokes";
    }

    // One 8-connected piece.
    PixelSet seen{*trace.begin()};
    std::queue<std::pair<int, int>> todo;
    todo.push(*trace.begin());
    while (!todo.empty()) {
        const auto p = todo.front();
        todo.pop();
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                const std::pair<int, int> q{p.first + dx, p.second + dy};
                if (trace.count(q) && seen.insert(q).second) todo.push(q);
            }
        }
    }
    EXPECT_EQ(seen.size(), trace.size()) << "the trace has a gap";
}

// A line drawn on a small canvas is the same line seen through a window
// of a big one: clipping drops pixels and moves none.
TEST_F(LinesTest, ClippingKeepsExactlyThePixelsInside) {
    struct Seg {
        int x0, y0, x1, y1;
    };
    const Seg kCrossing[] = {
        {-5, 3, 14, 6}, {4, -7, 6, 15}, {-3, -3, 12, 12}, {12, 2, -2, 9},
        {9, 12, 1, -6}, {-8, 0, 0, 9},  {11, -1, 3, 4},   {-4, 10, 13, 10},
    };
    const int offset = 20, big = 50, small = 10;
    for (const Seg& s : kCrossing) {
        SCOPED_TRACE(::testing::Message() << s.x0 << "," << s.y0 << " -> " << s.x1 << "," << s.y1);
        plat_test::Reset();
        const HDC whole = Canvas(big, big);
        MoveTo(whole, s.x0 + offset, s.y0 + offset);
        LineTo(whole, s.x1 + offset, s.y1 + offset);
        PixelSet expected;
        for (const auto& p : Marked(whole, big, big)) {
            const int x = p.first - offset, y = p.second - offset;
            if (x >= 0 && x < small && y >= 0 && y < small) expected.insert({x, y});
        }
        const HDC clipped = Canvas(small, small);
        MoveTo(clipped, s.x0, s.y0);
        LineTo(clipped, s.x1, s.y1);
        EXPECT_EQ(Marked(clipped, small, small), expected);
    }
}

TEST_F(LinesTest, FarOffCoordinatesDrawOnlyWhatCrossesTheCanvas) {
    const HDC dc = Canvas(10, 10);
    MoveTo(dc, -2000000000, 5);
    LineTo(dc, 2000000000, 5);
    PixelSet row;
    for (int x = 0; x < 10; ++x) row.insert({x, 5});
    EXPECT_EQ(Marked(dc, 10, 10), row);

    PatBlt(dc, 0, 0, 10, 10, WHITENESS);
    MoveTo(dc, INT_MIN, INT_MIN);
    LineTo(dc, INT_MAX, INT_MAX);
    PixelSet diagonal;
    for (int i = 0; i < 10; ++i) diagonal.insert({i, i});
    EXPECT_EQ(Marked(dc, 10, 10), diagonal);

    PatBlt(dc, 0, 0, 10, 10, WHITENESS);
    MoveTo(dc, -50, INT_MAX);
    LineTo(dc, -40, INT_MIN);
    MoveTo(dc, 100000, 100000);
    LineTo(dc, 200000, -300000);
    MoveTo(dc, -1, -1);
    LineTo(dc, -1, 20);
    EXPECT_TRUE(Marked(dc, 10, 10).empty()) << "lines that miss the canvas";
}

TEST_F(LinesTest, TheNullPenMovesWithoutDrawing) {
    const HDC dc = Canvas(6, 6);
    SelectObject(dc, GetStockObject(NULL_PEN));
    MoveTo(dc, 0, 2);
    EXPECT_TRUE(LineTo(dc, 5, 2));
    EXPECT_TRUE(Marked(dc, 6, 6).empty());
    EXPECT_EQ(LOWORD(MoveTo(dc, 0, 0)), 5);
}

}  // namespace
