// The graph painter's pixels: the line and bar walks, the start-up picture,
// width 1, the icon's frame, and that nothing graphic outlives a call.
#include <string>
#include <vector>

#include "display/graph_painter.h"
#include "program_harness.h"

namespace {

using harness::kGreen;
using harness::kRed;

class GraphPainter : public ::testing::Test {
protected:
    void SetUp() override {
        harness::StartClean();
        SetColorIndex(COLOR_FRONT, 13);  // red pen
        SetColorIndex(COLOR_REAR, 2);    // green background
        ResetHistory();
    }

    // Rows from the head backwards, newest first.
    void SetRows(const std::vector<int16_t>& rows) {
        HistoryHead = 7;
        uint8_t c = HistoryHead;
        for (int16_t row : rows) {
            History[c].y = row;
            c = History[c].prev;
        }
    }

    // The client area as text: '#' pen, '.' background, '?' anything else.
    static std::vector<std::string> Picture(HWND w, int width, int height) {
        std::vector<std::string> rows;
        for (int y = 0; y < height; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x) {
                const uint32_t p = plat_test::WindowPixel(w, x, y);
                row += p == kRed ? '#' : p == kGreen ? '.' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(GraphPainter, LineWalksFromTheHeadAndEndsWithAStrokeOnColumnZero) {
    HWND w = harness::PlainWindow(5, 8);
    // Columns 4..0, then the node the last stroke heads for.
    SetRows({1, 1, 4, 4, 3, 6});
    PaintGraph(w);
    const std::vector<std::string> expected = {
        ".....",
        "...##",  // flat stroke 4 -> 3 on row 1
        "...#.",  // steep stroke 3 -> 2, rows 1 to 3
        "#.#..",
        "###..",  // flat stroke 2 -> 1 on row 4; a one-row step 1 -> 0
        "#....",  // the last stroke on column 0, rows 3 to 5
        ".....", ".....",
    };
    EXPECT_EQ(Picture(w, 5, 8), expected);
}

TEST_F(GraphPainter, BarsFillFromTheRowBelowTheSampleToTheBottom) {
    SetGraphType(1);
    HWND w = harness::PlainWindow(4, 6);
    // Row height and height - 1 both draw nothing visible; row 0 stays
    // background above a fully busy bar.
    SetRows({0, 3, 6, 5});
    PaintGraph(w);
    const std::vector<std::string> expected = {
        "....", "...#", "...#", "...#", "..##", "..##",
    };
    EXPECT_EQ(Picture(w, 4, 6), expected);
}

TEST_F(GraphPainter, AnyNonZeroGraphTypeDrawsBars) {
    SetGraphType(-4);
    HWND w = harness::PlainWindow(2, 4);
    SetRows({1, 4, 0});
    PaintGraph(w);
    const std::vector<std::string> expected = {"..", "..", ".#", ".#"};
    EXPECT_EQ(Picture(w, 2, 4), expected);
}

TEST_F(GraphPainter, WidthOneDrawsOnlyTheStrokeTowardThePreviousSample) {
    HWND w = harness::PlainWindow(1, 7);
    SetRows({2, 5});
    PaintGraph(w);
    const std::vector<std::string> expected = {".", ".", "#", "#", "#", ".", "."};
    EXPECT_EQ(Picture(w, 1, 7), expected);
}

// A fresh history at height 75 is idle on row 75, below the picture; the
// start-up sample is fully busy on row 0.
TEST_F(GraphPainter, StartUpPicture) {
    const int width = 20, height = 75;
    for (int16_t graphType : {0, 1}) {
        SCOPED_TRACE(graphType ? "bars" : "line");
        SetGraphType(graphType);
        HWND w = harness::PlainWindow(width, height);
        ResetHistory();
        RescaleHistory(w);
        HistoryHead = History[HistoryHead].next;
        History[HistoryHead].value = 0.0f;
        History[HistoryHead].y = 0;
        PaintGraph(w);
        const std::vector<std::string> picture = Picture(w, width, height);

        for (int y = 0; y < height; ++y) {
            EXPECT_EQ(picture[y].substr(0, width - 2), std::string(width - 2, '.')) << y;
            if (graphType) {
                EXPECT_EQ(picture[y].substr(width - 2), y == 0 ? ".." : ".#") << y;
            } else {
                // One steep stroke from the top of the last column to the
                // idle row at the column before it.
                const std::string tail = picture[y].substr(width - 2);
                EXPECT_TRUE(tail == "#." || tail == ".#") << y << ": " << tail;
            }
        }
        if (!graphType) {
            EXPECT_EQ(picture[0].substr(width - 2), ".#");
            EXPECT_EQ(picture[height - 1].substr(width - 2), "#.");
        }
        DestroyWindow(w);
    }
}

TEST_F(GraphPainter, MinimisedPictureIsFramedGrayTopLeftWhiteBottomRight) {
    SetGraphType(1);
    HWND w = harness::PlainWindow(100, 60);
    ShowWindow(w, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(w));
    RescaleHistory(w);  // height 32: idle samples on the bottom row
    SetRows({10, 10});
    PaintGraph(w);

    EXPECT_EQ(ClientExtent.right, 32);
    EXPECT_EQ(ClientExtent.bottom, 32);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(plat_test::WindowPixel(w, i, 0), harness::kFrameGray) << "top " << i;
        EXPECT_EQ(plat_test::WindowPixel(w, i, 31), harness::kWhite) << "bottom " << i;
        if (i < 31) {
            EXPECT_EQ(plat_test::WindowPixel(w, 0, i), harness::kFrameGray) << "left " << i;
        }
        if (i > 0) {
            EXPECT_EQ(plat_test::WindowPixel(w, 31, i), harness::kWhite) << "right " << i;
        }
    }
    // Inside the frame, the graph itself.
    EXPECT_EQ(plat_test::WindowPixel(w, 30, 10), kGreen);
    EXPECT_EQ(plat_test::WindowPixel(w, 30, 11), kRed);
    EXPECT_EQ(plat_test::WindowPixel(w, 5, 20), kGreen);
}

TEST_F(GraphPainter, NotFramedWhileNotMinimised) {
    HWND w = harness::PlainWindow(6, 6);
    SetRows({6, 6, 6, 6, 6, 6, 6});
    PaintGraph(w);
    const std::vector<std::string> expected(6, "......");
    EXPECT_EQ(Picture(w, 6, 6), expected);
}

TEST_F(GraphPainter, NothingGraphicSurvivesACall) {
    HWND w = harness::PlainWindow(30, 20);
    RescaleHistory(w);
    const plat_test::GdiCounts before = plat_test::LiveGdiObjects();
    for (int16_t graphType : {0, 1}) {
        SetGraphType(graphType);
        PaintGraph(w);
        EXPECT_EQ(plat_test::LiveGdiObjects().total(), before.total());
    }
    ShowWindow(w, SW_MINIMIZE);
    PaintGraph(w);
    const plat_test::GdiCounts after = plat_test::LiveGdiObjects();
    EXPECT_EQ(after.dcs, before.dcs);
    EXPECT_EQ(after.pens, before.pens);
    EXPECT_EQ(after.brushes, before.brushes);
    EXPECT_EQ(after.bitmaps, before.bitmaps);
}

TEST_F(GraphPainter, ColoursAreThePaletteEntriesOfTheStore) {
    SetColorIndex(COLOR_FRONT, 0);
    SetColorIndex(COLOR_REAR, 9);
    SetGraphType(1);
    HWND w = harness::PlainWindow(2, 3);
    SetRows({0, 3});
    PaintGraph(w);
    EXPECT_EQ(plat_test::WindowPixel(w, 1, 2), harness::kBlack);
    EXPECT_EQ(plat_test::WindowPixel(w, 1, 0), harness::kLightBlue);
    EXPECT_EQ(plat_test::WindowPixel(w, 0, 2), harness::kLightBlue);
}

}  // namespace
