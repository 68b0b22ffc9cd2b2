// Drawing objects: selection, deletion, stock objects, bitmap kinds, the
// counts a leak shows in, device capabilities and resource bitmaps.
#include "platform/resource.h"
#include "platform/user.h"
#include "tests/platform/test_gdi_fixture.h"
#include "tests/platform/test_module.h"

namespace {

using ObjectsTest = GdiTest;

// SelectObject returns the handle it replaces, so selecting a new pen, brush and bitmap in turn
// reads out what the fresh context held.
TEST_F(ObjectsTest, AMemoryContextStartsWithTheBlackPenWhiteBrushAndAOnePixelMonoBitmap) {
    const HDC dc = CreateCompatibleDC(0);
    ASSERT_NE(dc, 0);
    const HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    const HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    const HBITMAP bitmap = CreateCompatibleBitmap(0, 4, 4);
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    // The initial bitmap has no stock number to compare with. Its handle is kept so that it can go
    // back in below for the one-pixel checks.
    const HGDIOBJ initial = SelectObject(dc, bitmap);
    EXPECT_NE(initial, 0);

    // Each kind swaps only with its own kind.
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), pen);
    // Getting back exactly the pen and then the brush selected earlier shows that the selections
    // in between did not disturb either slot.
    EXPECT_EQ(SelectObject(dc, GetStockObject(GRAY_BRUSH)), brush);
    EXPECT_EQ(SelectObject(dc, initial), bitmap);

    // The initial bitmap: 1 x 1, and colours other than white land black.
    EXPECT_EQ(SetPixel(dc, 0, 0, RGB(255, 0, 0)), RGB(0, 0, 0));
    // Palette entry 19 is pure white, the one colour that stays white on a monochrome bitmap.
    EXPECT_EQ(SetPixel(dc, 0, 0, PALETTEINDEX(19)), RGB(255, 255, 255));
    // Reading outside the bitmap gives 0xFFFFFFFF, which no RGB value equals, so column 1 and row
    // 1 both being outside proves the 1 x 1 size.
    EXPECT_EQ(GetPixel(dc, 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(dc, 0, 1), 0xFFFFFFFFu);
}

// A refused selection returns 0. A successful one returns the previous handle, which is nonzero
// even in a new context because a default object is already there.
TEST_F(ObjectsTest, SelectionIsRefusedForWhatCannotGoThere) {
    const HDC first = CreateCompatibleDC(0);
    const HDC second = CreateCompatibleDC(0);
    const HBITMAP bitmap = CreateCompatibleBitmap(0, 2, 2);
    ASSERT_NE(SelectObject(first, bitmap), 0);
    EXPECT_EQ(SelectObject(second, bitmap), 0) << "a bitmap sits in one context at a time";
    // The previous bitmap is this same bitmap, so its own handle comes back. The rule of one
    // context at a time does not count the context it already sits in.
    EXPECT_EQ(SelectObject(first, bitmap), bitmap) << "selecting it again changes nothing";

    const HPEN pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_NE(SelectObject(first, pen), 0);
    EXPECT_NE(SelectObject(second, pen), 0) << "pens and brushes may be shared";

    EXPECT_EQ(SelectObject(first, second), 0) << "a context is no object";
    EXPECT_EQ(SelectObject(first, 0x7777), 0);
    EXPECT_EQ(SelectObject(0, pen), 0);
    // Stock numbers end at NULL_PEN, so this and the next line try one past the end and one below
    // zero.
    EXPECT_EQ(GetStockObject(NULL_PEN + 1), 0);
    EXPECT_EQ(GetStockObject(-1), 0);
}

// The same three handles are deleted twice over: refused while selected, then accepted once the
// context has its original objects back.
TEST_F(ObjectsTest, DeleteObjectRefusesSelectedAndStockObjects) {
    const HDC dc = CreateCompatibleDC(0);
    const HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    const HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    const HBITMAP bitmap = CreateCompatibleBitmap(0, 3, 3);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    // The casts give the braced list one element type, so that a pen, a brush and a bitmap can
    // share the loop.
    for (HGDIOBJ o : {HGDIOBJ(pen), HGDIOBJ(brush), HGDIOBJ(bitmap)}) EXPECT_FALSE(DeleteObject(o));
    for (int stock = WHITE_BRUSH; stock <= NULL_PEN; ++stock)
        EXPECT_FALSE(DeleteObject(GetStockObject(stock)));
    EXPECT_FALSE(DeleteObject(oldBitmap)) << "the initial bitmap is shared, never freed";
    EXPECT_FALSE(DeleteObject(dc)) << "contexts go with DeleteDC";
    EXPECT_FALSE(DeleteObject(0));

    // Selecting the originals again is what releases the pen, brush and bitmap. Without these
    // three calls the deletes below would be refused as above.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldBitmap);
    for (HGDIOBJ o : {HGDIOBJ(pen), HGDIOBJ(brush), HGDIOBJ(bitmap)}) {
        EXPECT_TRUE(DeleteObject(o));
        EXPECT_FALSE(DeleteObject(o)) << "already gone";
    }
    EXPECT_EQ(SelectObject(dc, pen), 0) << "a deleted handle names nothing";
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
}

// The painter's sequence, with the frame pens of the minimised picture.
TEST_F(ObjectsTest, CountsReturnToZeroAfterACompleteDrawingSequence) {
    const HDC screen = CreateCompatibleDC(0);
    const HDC picture = CreateCompatibleDC(screen);
    // The screen context still holds its initial monochrome bitmap, so this one is monochrome too
    // and the brush and pen colours land black or white. That does not matter here, as only the
    // counts are checked.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 10);
    const HGDIOBJ oldBitmap = SelectObject(picture, bitmap);
    const HBRUSH brush = CreateSolidBrush(PALETTEINDEX(4));
    const HGDIOBJ oldBrush = SelectObject(picture, brush);
    const HPEN pen = CreatePen(PS_SOLID, 1, PALETTEINDEX(14));
    const HGDIOBJ oldPen = SelectObject(picture, pen);
    // Taken while everything is alive. The bitmap count is 1 although two contexts were made, so
    // their initial bitmaps are not counted.
    const plat_test::GdiCounts during = plat_test::LiveGdiObjects();
    EXPECT_EQ(during.dcs, 2);
    EXPECT_EQ(during.pens, 1);
    EXPECT_EQ(during.brushes, 1);
    EXPECT_EQ(during.bitmaps, 1);

    PatBlt(picture, 0, 0, 20, 10, PATCOPY);
    MoveTo(picture, 19, 5);
    LineTo(picture, 0, 2);
    BitBlt(screen, 0, 0, 20, 10, picture, 0, 0, SRCCOPY);
    // Each object is swapped out before it is deleted, since a selected one would be refused. The
    // results of the deletes are not looked at, so a refusal would show only as a total above 0 at
    // the end.
    SelectObject(picture, oldPen);
    DeleteObject(pen);
    SelectObject(picture, oldBrush);
    SelectObject(picture, oldBitmap);
    DeleteObject(brush);
    DeleteObject(bitmap);
    DeleteDC(picture);
    DeleteDC(screen);
    EXPECT_EQ(plat_test::LiveGdiObjects().total(), 0);
}

TEST_F(ObjectsTest, LeaksShowInTheCounts) {
    const HDC dc = CreateCompatibleDC(0);
    const HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    // The pen is out of the context before the context goes, so what remains counted is a plain
    // forgotten delete and not a selection.
    SelectObject(dc, oldPen);
    DeleteDC(dc);
    plat_test::GdiCounts c = plat_test::LiveGdiObjects();
    EXPECT_EQ(c.pens, 1) << "the pen was never deleted";
    EXPECT_EQ(c.total(), 1);

    // A context deleted with objects still selected leaves them alive and
    // counted, and free to delete afterwards.
    const HDC held = CreateCompatibleDC(0);
    const HBITMAP bitmap = CreateCompatibleBitmap(0, 2, 2);
    const HBRUSH brush = CreateSolidBrush(0);
    SelectObject(held, bitmap);
    SelectObject(held, brush);
    EXPECT_TRUE(DeleteDC(held));
    c = plat_test::LiveGdiObjects();
    EXPECT_EQ(c.dcs, 0);
    EXPECT_EQ(c.bitmaps, 1);
    EXPECT_EQ(c.brushes, 1);
    // Neither was swapped out by hand. Deleting the context ended the selection, otherwise these
    // deletes would be refused.
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(plat_test::LiveGdiObjects().total(), 0);

    GetStockObject(BLACK_PEN);
    EXPECT_EQ(plat_test::LiveGdiObjects().total(), 0) << "stock objects are not counted";
}

// The other tests lean on this: several leave contexts and bitmaps behind, and the Reset in SetUp
// gives the next test counts that start from zero.
TEST_F(ObjectsTest, ResetForgetsEveryObject) {
    CreateCompatibleDC(0);
    CreatePen(PS_SOLID, 1, 0);
    plat_test::Reset();
    EXPECT_EQ(plat_test::LiveGdiObjects().total(), 0);
}

// Creating and freeing round the whole handle space twice never hands out
// a handle still in use.
TEST_F(ObjectsTest, HandlesAreNotReusedWhileLive) {
    const HPEN kept = CreatePen(PS_SOLID, 1, 0);
    const HDC keptDc = CreateCompatibleDC(0);
    // Counting and checking once after the loop gives a single failure message instead of up to
    // one per pass.
    int clashes = 0, failures = 0;
    // 140000 is more than 2 x 65536 = 131072, enough to go round a 16-bit range of handles twice.
    for (int i = 0; i < 140000; ++i) {
        const HBRUSH brush = CreateSolidBrush(0);
        if (!brush) ++failures;
        if (brush == kept || brush == keptDc) ++clashes;
        for (int stock = WHITE_BRUSH; stock <= NULL_PEN; ++stock)
            clashes += brush == GetStockObject(stock);
        // Deleting in every pass keeps one brush alive at a time, so the loop uses up handle
        // values and not room for objects.
        DeleteObject(brush);
    }
    EXPECT_EQ(clashes, 0);
    EXPECT_EQ(failures, 0);
    // The selection succeeds only if one handle still names a context and the other a pen, and the
    // black pen coming back shows that the context was untouched.
    EXPECT_EQ(SelectObject(keptDc, kept), GetStockObject(BLACK_PEN)) << "both still what they were";
}

// A bitmap compatible with a context holding the initial monochrome
// bitmap is monochrome; with a colour one, or with the display, colour.
TEST_F(ObjectsTest, CompatibleBitmapsTakeTheContextsDepth) {
    const HDC mono = CreateCompatibleDC(0);
    const HDC colour = Canvas(2, 2);
    struct Case {
        const char* name;
        HDC from;
        // Light gray tells the depths apart: a colour bitmap keeps it, while a monochrome one
        // turns it black because it is not pure white.
        COLORREF gray;  // how RGB(192, 192, 192) lands
    } cases[] = {
        {"the display", 0, RGB(192, 192, 192)},
        {"a colour memory context", colour, RGB(192, 192, 192)},
        {"a monochrome memory context", mono, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HDC dc = CreateCompatibleDC(0);
        ASSERT_NE(SelectObject(dc, CreateCompatibleBitmap(c.from, 3, 2)), 0);
        EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 0, 0)) << "a fresh bitmap is black";
        // Column 3 is the first one outside a width of 3, while (2, 1) just above is the last
        // pixel inside.
        EXPECT_EQ(GetPixel(dc, 3, 1), 0xFFFFFFFFu);
        // SetPixel returns the colour that was stored, not the one asked for, so it must agree
        // with the GetPixel that follows.
        EXPECT_EQ(SetPixel(dc, 1, 1, RGB(192, 192, 192)), c.gray);
        EXPECT_EQ(GetPixel(dc, 1, 1), c.gray);
        EXPECT_EQ(SetPixel(dc, 0, 0, RGB(255, 255, 255)), RGB(255, 255, 255));
    }
    EXPECT_EQ(CreateCompatibleBitmap(0x7777, 3, 3), 0) << "no such context";
    EXPECT_EQ(CreateCompatibleBitmap(0, -1, 3), 0);
    // 30000 x 30000 is 900 million pixels. The request comes back as 0, the same answer as for a
    // bad context or a negative size.
    EXPECT_EQ(CreateCompatibleBitmap(0, 30000, 30000), 0) << "too big to make";
}

// A deleted bitmap's storage is handed to the next one: none of its
// picture may show through, whatever the new size.
TEST_F(ObjectsTest, ABitmapMadeAfterADeletedOneStartsBlack) {
    // The sizes hold 12, 12, 4 and 30 pixels: the same again, then smaller, then larger than any
    // before, so both reused and newly grown storage is covered.
    for (const auto& size :
         {std::make_pair(4, 3), std::make_pair(4, 3), std::make_pair(2, 2), std::make_pair(6, 5)}) {
        const HDC dc = CreateCompatibleDC(0);
        const HBITMAP bitmap = CreateCompatibleBitmap(0, size.first, size.second);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        int black = 0;
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < size.first; ++x) black += GetPixel(dc, x, y) == RGB(0, 0, 0);
        EXPECT_EQ(black, size.first * size.second) << size.first << " x " << size.second;
        // Whitening comes after the count and prepares the next round: if old storage showed
        // through, the next bitmap would have white pixels.
        PatBlt(dc, 0, 0, size.first, size.second, WHITENESS);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
}

// Leaves the storage of a white width x height bitmap for the next one made.
void LeaveWhiteStorage(int width, int height) {
    const HDC dc = CreateCompatibleDC(0);
    const HBITMAP white = CreateCompatibleBitmap(0, width, height);
    const HGDIOBJ old = SelectObject(dc, white);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The delete comes when the bitmap sits in no context. If it were refused, the white storage
    // would stay in use and the callers would be testing other memory.
    DeleteObject(white);
}

// The first drawing on a new bitmap, on storage a white one left behind:
// whatever that drawing does not set is black, and a fill that reaches
// past every edge sets it all.
TEST_F(ObjectsTest, TheFirstDrawingOnANewBitmapLeavesTheRestBlack) {
    const int w = 5, h = 4;
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer. The sizes written out
        // in them have to match w and h above.
        void (*draw)(HDC dc);
        int notBlack;  // pixels the drawing set to something other than black
    };
    // The counts follow from the 5 x 4 size: 5 x 3 = 15 without the last row and 4 x 4 = 16
    // without the first column. The fill from (7, 6) by -20 each way covers x from -13 to 6 and y
    // from -14 to 5, so all 20 pixels turn white.
    const Case cases[] = {
        {"a fill of all but the last row", [](HDC dc) { PatBlt(dc, 0, 0, 5, 3, WHITENESS); }, 15},
        {"a fill of all but the first column", [](HDC dc) { PatBlt(dc, 1, 0, 4, 4, WHITENESS); },
         16},
        {"a fill past every edge", [](HDC dc) { PatBlt(dc, 7, 6, -20, -20, WHITENESS); }, 20},
        {"a fill with the hollow brush",
         [](HDC dc) {
             // PATCOPY with this brush paints nothing, yet the bitmap must still read black and
             // not show the white left in its storage.
             SelectObject(dc, GetStockObject(NULL_BRUSH));
             PatBlt(dc, 0, 0, 5, 4, PATCOPY);
         },
         0},
        {"a white line",
         [](HDC dc) {
             // A white pen is needed because the default black one would not show in the count.
             // The line runs from column 0 up to but not including 5, which is 5 pixels.
             SelectObject(dc, GetStockObject(WHITE_PEN));
             MoveTo(dc, 0, 1);
             LineTo(dc, 5, 1);
         },
         5},
        {"a pixel", [](HDC dc) { SetPixel(dc, 2, 2, RGB(255, 255, 255)); }, 1},
        {"a copy onto part of it",
         [](HDC dc) {
             const HDC white = CreateCompatibleDC(0);
             const HBITMAP bits = CreateCompatibleBitmap(0, 2, 2);
             const HGDIOBJ old = SelectObject(white, bits);
             PatBlt(white, 0, 0, 2, 2, WHITENESS);
             BitBlt(dc, 0, 0, 2, 2, white, 0, 0, SRCCOPY);
             SelectObject(white, old);
             DeleteDC(white);
             DeleteObject(bits);
         },
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LeaveWhiteStorage(w, h);

        const HDC dc = CreateCompatibleDC(0);
        // This must be the first bitmap made after LeaveWhiteStorage, since the storage goes to
        // the next one created. The copy case makes its own source only later, inside draw.
        const HBITMAP bitmap = CreateCompatibleBitmap(0, w, h);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        c.draw(dc);
        int notBlack = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) notBlack += GetPixel(dc, x, y) != RGB(0, 0, 0);
        EXPECT_EQ(notBlack, c.notBlack);
        // The cases that changed the pen or brush chose stock objects, so putting the defaults
        // back leaves nothing of theirs to delete.
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Every bitmap made in the loop, its helper and the copy case is deleted, so a refused delete
    // in any round would show here.
    EXPECT_EQ(plat_test::LiveGdiObjects().bitmaps, 0);
}

// A new bitmap copied from before anything is drawn on it gives black.
TEST_F(ObjectsTest, ANewBitmapCopiedFromIsBlack) {
    LeaveWhiteStorage(3, 3);
    const HDC fresh = CreateCompatibleDC(0);
    // Created before the target canvas, so that this bitmap and not the canvas takes over the
    // white storage.
    const HGDIOBJ old = SelectObject(fresh, CreateCompatibleBitmap(0, 3, 3));
    const HDC target = Canvas(3, 3);
    BitBlt(target, 0, 0, 3, 3, fresh, 0, 0, SRCCOPY);
    // The target starts white, so 9 marked pixels mean that black arrived at every place of the 3
    // x 3 square.
    EXPECT_EQ(Marked(target, 3, 3).size(), 9u);
    // The inner call puts the initial bitmap back and returns the one it replaces, which is the
    // unnamed bitmap made above.
    DeleteObject(SelectObject(fresh, old));
    DeleteDC(fresh);
    DeleteDC(target);
}

TEST_F(ObjectsTest, ColoursArePlainRgbOrPaletteIndices) {
    struct Case {
        COLORREF asked;
        uint32_t pixel;  // as the surface holds it, 0x00RRGGBB
    } cases[] = {
        {RGB(1, 2, 3), 0x010203},
        {PALETTEINDEX(0), 0x000000},
        {PALETTEINDEX(1), 0x800000},
        {PALETTEINDEX(8), 0xC0DCC0},
        {PALETTEINDEX(9), 0xA6CAF0},
        {PALETTEINDEX(10), 0xFFFBF0},
        {PALETTEINDEX(11), 0xA0A0A4},
        {PALETTEINDEX(16), 0x0000FF},
        {PALETTEINDEX(19), 0xFFFFFF},
        {PALETTEINDEX(20), 0x000000},  // past the palette: entry 0
        {PALETTEINDEX(0xFFFF), 0x000000},
    };
    const HDC dc = Canvas(1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.asked);
        // The table lists red in the high byte, while a COLORREF has red in the low one. For
        // 0xA6CAF0 the shifts give RGB(0xA6, 0xCA, 0xF0), which is 0xF0CAA6 as a number.
        const COLORREF expected = RGB(c.pixel >> 16, (c.pixel >> 8) & 0xFF, c.pixel & 0xFF);
        EXPECT_EQ(SetPixel(dc, 0, 0, c.asked), expected);
        EXPECT_EQ(GetPixel(dc, 0, 0), expected);

        const HBRUSH brush = CreateSolidBrush(c.asked);
        const HGDIOBJ old = SelectObject(dc, brush);
        // SetPixel has already left the expected colour here. Blackening first means that a brush
        // which painted nothing would be noticed, except where the expected colour is black
        // itself.
        PatBlt(dc, 0, 0, 1, 1, BLACKNESS);
        PatBlt(dc, 0, 0, 1, 1, PATCOPY);
        EXPECT_EQ(GetPixel(dc, 0, 0), expected) << "through a brush";
        SelectObject(dc, old);
        DeleteObject(brush);
    }
}

TEST_F(ObjectsTest, EveryContextReportsTheDisplay) {
    plat_test::SetScreenSize(800, 600);
    const HDC mono = CreateCompatibleDC(0);
    const HDC colour = Canvas(2, 2);
    // Both depths must give the same answers: even the context with a monochrome bitmap reports 24
    // bits per pixel, because the values describe the display and not the selected bitmap.
    for (HDC dc : {mono, colour}) {
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
        EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), 20);
    }
    EXPECT_EQ(GetDeviceCaps(0x7777, HORZRES), 0);
}

TEST_F(ObjectsTest, LoadBitmapReadsTheResourceBitsAsBlackOnWhite) {
    // An unknown name gives 0, and the count after it shows that no half-made bitmap is left
    // behind.
    EXPECT_EQ(LoadBitmap(0, "NoSuchPicture"), 0);
    EXPECT_EQ(plat_test::LiveGdiObjects().bitmaps, 0);

    // The raw resource is fetched as well, so that the loaded bitmap can be compared with its bits
    // pixel by pixel.
    const BitmapResource* r = FindBitmapResource("Copyright");
    ASSERT_NE(r, nullptr);
    const HBITMAP picture = LoadBitmap(0, "Copyright");
    ASSERT_NE(picture, 0);
    EXPECT_EQ(plat_test::LiveGdiObjects().bitmaps, 1);
    const HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(dc, picture);
    EXPECT_EQ(GetPixel(dc, r->width, 0), 0xFFFFFFFFu) << "as wide as the resource";
    EXPECT_EQ(GetPixel(dc, 0, r->height), 0xFFFFFFFFu) << "as high";

    // Rows padded to bytes, least significant bit first, a set bit black.
    const int stride = (r->width + 7) / 8;
    int wrong = 0, black = 0;
    for (int y = 0; y < r->height; ++y) {
        for (int x = 0; x < r->width; ++x) {
            // In a picture 10 pixels wide, each row takes (10 + 7) / 8 = 2 bytes, and pixel 10 of
            // a wider one would be bit 2 of byte 1. The shift brings that bit down to the lowest
            // place.
            const bool set = (r->bits[y * stride + x / 8] >> (x % 8)) & 1;
            black += set;
            if (GetPixel(dc, x, y) != (set ? RGB(0, 0, 0) : RGB(255, 255, 255))) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Without this check, an all-clear resource loaded as an all-white bitmap would pass the
    // comparison and prove little.
    EXPECT_GT(black, 0) << "the picture is not blank";

    // Monochrome: colour drawn on it turns black.
    EXPECT_EQ(SetPixel(dc, 0, 0, RGB(0, 255, 0)), RGB(0, 0, 0));
    // The picture has to leave the context first, or the delete on the next line would be refused.
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(picture));
    DeleteDC(dc);
    EXPECT_EQ(plat_test::LiveGdiObjects().total(), 0);
}

}  // namespace
