// Window contexts: drawing onto the client surface, clipped to it, copies
// to and from memory, and one presentation when the context is released.
#include <vector>

#include "platform/core/user_state.h"
#include "platform/user.h"
#include "tests/platform/test_gdi_fixture.h"

namespace {

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A shown window whose client area is 142 x 48 (the default frame).
class WindowDcTest : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = 1;
        wc.lpszClassName = "GdiTestWindow";
        ASSERT_TRUE(RegisterClass(&wc));
        hwnd = CreateWindow("GdiTestWindow", "Test", WS_CAPTION | WS_THICKFRAME, 0, 0, 150, 75, 0,
                            0, 1, nullptr);
        ASSERT_NE(hwnd, 0);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        plat_test::PumpMessages();
        ASSERT_EQ(plat_test::WindowPixel(hwnd, 141, 47), 0u);
        ASSERT_EQ(plat_test::WindowPixel(hwnd, 142, 0), 0xFFFFFFFFu);
    }
    // Whether the backend is owed a presentation of the window.
    bool PresentPending() const { return plat::findWindow(hwnd)->surfaceDirty; }
    HWND hwnd = 0;
};

TEST_F(WindowDcTest, DrawsOnTheClientSurfaceFromItsTopLeft) {
    const HDC dc = GetDC(hwnd);
    ASSERT_NE(dc, 0);
    SelectObject(dc, CreateSolidBrush(PALETTEINDEX(9)));
    EXPECT_TRUE(PatBlt(dc, -5, -5, 1000, 1000, PATCOPY)) << "clipped to the client area";
    MoveTo(dc, 0, 1);
    LineTo(dc, 3, 1);  // the black pen a window context starts with
    SetPixel(dc, 141, 47, RGB(0x12, 0x34, 0x56));

    EXPECT_EQ(plat_test::WindowPixel(hwnd, 0, 0), 0xA6CAF0u);
    EXPECT_EQ(plat_test::WindowPixel(hwnd, 140, 47), 0xA6CAF0u);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(plat_test::WindowPixel(hwnd, x, 1), 0u) << x;
    EXPECT_EQ(plat_test::WindowPixel(hwnd, 3, 1), 0xA6CAF0u) << "the end pixel";
    EXPECT_EQ(plat_test::WindowPixel(hwnd, 141, 47), 0x123456u);
    EXPECT_EQ(GetPixel(dc, 141, 47), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(GetPixel(dc, 142, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(dc, 0, -1), 0xFFFFFFFFu);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
}

// The painter's round trip: draw off-screen, copy to the window in one
// block; and the other way, from the window into memory.
TEST_F(WindowDcTest, CopiesBetweenTheWindowAndMemory) {
    const HDC window = GetDC(hwnd);
    const HDC picture = CreateCompatibleDC(window);
    const HBITMAP bitmap = CreateCompatibleBitmap(window, 142, 48);
    const HGDIOBJ oldBitmap = SelectObject(picture, bitmap);
    SelectObject(window, GetStockObject(WHITE_PEN));
    EXPECT_EQ(SelectObject(window, bitmap), 0) << "bitmaps go into memory contexts only";
    SetPixel(picture, 7, 8, PALETTEINDEX(17));
    EXPECT_TRUE(BitBlt(window, 0, 0, 142, 48, picture, 0, 0, SRCCOPY));
    EXPECT_EQ(plat_test::WindowPixel(hwnd, 7, 8), 0xFF00FFu) << "a colour bitmap keeps colour";
    EXPECT_EQ(plat_test::WindowPixel(hwnd, 8, 8), 0u);

    SetPixel(window, 137, 40, RGB(1, 2, 3));
    PatBlt(picture, 0, 0, 142, 48, WHITENESS);
    EXPECT_TRUE(BitBlt(picture, 0, 0, 12, 10, window, 132, 35, SRCCOPY));
    EXPECT_EQ(GetPixel(picture, 5, 5), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(picture, 9, 6), RGB(0, 0, 0)) << "copied from the window";
    EXPECT_EQ(GetPixel(picture, 10, 5), RGB(255, 255, 255)) << "past the window's right edge";

    SelectObject(picture, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(picture);
    ReleaseDC(hwnd, window);
    EXPECT_EQ(plat_test::LiveGdiObjects().total(), 0);
}

// The painter's copy of a whole picture over one the backend has taken:
// rows it changes and rows it leaves as they were, one after the other.
TEST_F(WindowDcTest, AWholeCopyOverATakenPictureShowsItsSourceRowForRow) {
    const int w = 142, h = 48;
    const HDC screen = GetDC(hwnd);
    const HDC picture = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);  // in colour, as the window
    ReleaseDC(hwnd, screen);
    SelectObject(picture, bitmap);
    SelectObject(picture, CreateSolidBrush(PALETTEINDEX(9)));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        PatBlt(picture, 0, 0, w, h, PATCOPY);
        // Every third row from round on: the rows between stay as the last round left them.
        for (int y = round; y < h; y += 3)
            SetPixel(picture, (y * 7 + round) % w, y, PALETTEINDEX(12));
        const HDC window = GetDC(hwnd);
        EXPECT_TRUE(BitBlt(window, 0, 0, w, h, picture, 0, 0, SRCCOPY));
        ReleaseDC(hwnd, window);
        plat_test::PumpMessages();  // the backend takes the changes
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(plat_test::WindowPixel(hwnd, x, y),
                          plat::colorToPixel(GetPixel(picture, x, y)))
                    << x << ", " << y;
    }
    DeleteObject(SelectObject(picture, GetStockObject(WHITE_BRUSH)));
    DeleteDC(picture);
    DeleteObject(bitmap);
}

// The painter's tick: a whole fill, a trace across a band of rows, a
// whole copy to the window. The rows nobody drew are known without being
// set or read, so each round checks the window against the same drawing
// on a picture filled eagerly, and that what the presentation was told
// holds every pixel that changed, as the trace's band moves, the window
// is drawn on between copies, and the fill changes colour.
TEST_F(WindowDcTest, APictureDrawnInABandShowsOnTheWindowAsDrawn) {
    const int w = 142, h = 48;
    struct Round {
        const char* name;
        int fill;           // palette index of the fill
        int top, bottom;    // the trace zigzags between these rows
        bool drawOnWindow;  // a pixel set on the window before the copy
    };
    const Round rounds[] = {
        {"a band low in the picture", 9, 30, 40, false},
        {"the band moved up", 9, 5, 12, false},
        {"no trace: every row the fill", 9, h, h, false},
        {"the window drawn on where the fill was", 9, 20, 25, true},
        {"another fill colour", 12, 20, 25, false},
        {"a band of every row", 12, 0, h - 1, false},
        {"the same again", 12, 0, h - 1, false},
    };
    // The trace as the painter draws it, right to left.
    auto trace = [&](HDC dc, const Round& r) {
        MoveTo(dc, w - 1, r.top);
        for (int x = w - 2; x >= 0; --x) LineTo(dc, x, (x % 3 == 0) ? r.bottom : r.top);
    };
    auto fillAndTrace = [&](HDC dc, int width, const Round& r) {
        const HBRUSH brush = CreateSolidBrush(PALETTEINDEX(r.fill));
        const HPEN pen = CreatePen(PS_SOLID, 1, PALETTEINDEX(0));
        const HGDIOBJ oldBrush = SelectObject(dc, brush);
        const HGDIOBJ oldPen = SelectObject(dc, pen);
        PatBlt(dc, 0, 0, width, h, PATCOPY);
        trace(dc, r);
        DeleteObject(SelectObject(dc, oldBrush));
        DeleteObject(SelectObject(dc, oldPen));
    };
    {
        // The backend takes the fresh surface, so that every copy below is worked out exactly.
        const HDC window = GetDC(hwnd);
        PatBlt(window, 0, 0, w, h, WHITENESS);
        ReleaseDC(hwnd, window);
        plat_test::PumpMessages();
    }
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.name);
        // One column wider, so its fill is not the whole picture and is set at once.
        const HDC reference = Canvas(w + 1, h);
        fillAndTrace(reference, w, r);

        if (r.drawOnWindow) {
            const HDC window = GetDC(hwnd);
            SetPixel(window, 3, 0, RGB(0, 255, 0));
            ReleaseDC(hwnd, window);
            plat_test::PumpMessages();
        }
        std::vector<uint32_t> before;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) before.push_back(plat_test::WindowPixel(hwnd, x, y));

        // A new bitmap each round, on the storage the last one left.
        const HDC window = GetDC(hwnd);
        const HDC picture = CreateCompatibleDC(window);
        const HBITMAP bitmap = CreateCompatibleBitmap(window, w, h);
        const HGDIOBJ oldBitmap = SelectObject(picture, bitmap);
        fillAndTrace(picture, w, r);
        EXPECT_TRUE(BitBlt(window, 0, 0, w, h, picture, 0, 0, SRCCOPY));
        ReleaseDC(hwnd, window);
        plat_test::PumpMessages();

        const plat_test::Presented shown = plat_test::LastPresented(hwnd);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t now = plat_test::WindowPixel(hwnd, x, y);
                ASSERT_EQ(now, plat::colorToPixel(GetPixel(reference, x, y))) << x << ", " << y;
                ASSERT_EQ(GetPixel(picture, x, y), GetPixel(reference, x, y)) << x << ", " << y;
                if (now == before[static_cast<size_t>(y * w + x)]) continue;
                ASSERT_TRUE(shown.presented && shown.exact);
                bool inside = false;
                for (int i = 0; i < shown.changes.areaCount; ++i) {
                    const plat::PixelRect& a = shown.changes.areas[i];
                    inside |= x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
                }
                ASSERT_TRUE(inside)
                    << "a changed pixel the presentation was not told of: " << x << ", " << y;
            }
        }
        SelectObject(picture, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(picture);
        DeleteDC(reference);
    }
}

// Drawing stays off the screen until the context is released, so the
// backend is told once and presents one finished picture.
TEST_F(WindowDcTest, ReleaseDcPresentsOnceAndOnlyIfSomethingWasDrawn) {
    ASSERT_FALSE(PresentPending());
    HDC dc = GetDC(hwnd);
    PatBlt(dc, 0, 0, 142, 48, WHITENESS);
    MoveTo(dc, 0, 0);
    LineTo(dc, 50, 20);
    EXPECT_FALSE(PresentPending()) << "not while drawing";
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
    EXPECT_TRUE(PresentPending());
    plat_test::PumpMessages();
    EXPECT_FALSE(PresentPending()) << "presented";

    dc = GetDC(hwnd);
    GetPixel(dc, 1, 1);
    MoveTo(dc, -10, -10);
    LineTo(dc, -10, 30);  // wholly outside: nothing reaches the window
    ReleaseDC(hwnd, dc);
    EXPECT_FALSE(PresentPending()) << "nothing was drawn";
}

TEST_F(WindowDcTest, ContextsAreCountedUntilReleasedToTheirOwnWindow) {
    EXPECT_EQ(GetDC(0), 0);
    EXPECT_EQ(GetDC(0x7777), 0) << "no such window";

    const HDC dc = GetDC(hwnd);
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, GetStockObject(GRAY_BRUSH)), GetStockObject(WHITE_BRUSH));
    EXPECT_FALSE(DeleteDC(dc)) << "a window context goes with ReleaseDC";
    EXPECT_EQ(ReleaseDC(0x7777, dc), 0) << "another window's";
    EXPECT_EQ(plat_test::LiveGdiObjects().dcs, 1);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 0) << "already released";
    EXPECT_EQ(plat_test::LiveGdiObjects().total(), 0);

    PAINTSTRUCT ps;
    const HDC painting = BeginPaint(hwnd, &ps);
    ASSERT_NE(painting, 0);
    EXPECT_EQ(plat_test::LiveGdiObjects().dcs, 1);
    EndPaint(hwnd, &ps);
    EXPECT_EQ(plat_test::LiveGdiObjects().dcs, 0);
}

// A context follows its window's surface as it is now.
TEST_F(WindowDcTest, AResizedOrDestroyedWindowIsDrawnSafely) {
    const HDC dc = GetDC(hwnd);
    MoveWindow(hwnd, 0, 0, 60, 40, TRUE);  // client 52 x 13
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    PatBlt(dc, 0, 0, 200, 200, WHITENESS);
    EXPECT_EQ(plat_test::WindowPixel(hwnd, 51, 12), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(dc, 52, 0), 0xFFFFFFFFu);

    DestroyWindow(hwnd);
    EXPECT_FALSE(PatBlt(dc, 0, 0, 10, 10, WHITENESS)) << "no surface left";
    EXPECT_TRUE(LineTo(dc, 5, 5));
    EXPECT_EQ(GetPixel(dc, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
    EXPECT_EQ(plat_test::LiveGdiObjects().total(), 0);
}

}  // namespace
