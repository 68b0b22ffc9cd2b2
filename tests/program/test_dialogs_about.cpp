// The About box: the picture black on white under its "OK", painted afresh
// each time without keeping drawing objects, and closed only by its "OK".
#include "dialogs/dialogs.h"
#include "dialogs_fixture.h"
#include "platform/resource.h"

namespace {

// Opens About boxes through the fixture and checks them from outside, by reading pixels, counting
// live drawing objects and asking whether each window still exists. The picture test decodes the
// bitmap resource itself and compares the client area with it pixel by pixel. The closing tests
// mix real clicks with direct calls of ABOUTDLGPROC, whose return value they need.
class AboutBoxTest : public DialogTest {};

TEST_F(AboutBoxTest, ShowsThePictureBlackOnWhiteWithOkOverIt) {
    HWND about = Open(IDM_ABOUT);
    ASSERT_TRUE(about);
    EXPECT_EQ(harness::Title(about), "WEXA Copyright");
    const BitmapResource* picture = FindBitmapResource("Copyright");
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->width, 291);
    ASSERT_EQ(picture->height, 337);

    RECT client;
    GetClientRect(about, &client);
    const plat_test::ControlInfo ok = Read(about, IDC_ABOUT_OK);
    // Rows are padded to whole bytes: a width of 291 gives (291 + 7) / 8 = 37 bytes.
    const int stride = (picture->width + 7) / 8;
    int black = 0, mismatches = 0;
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x) {
            if (x >= ok.rect.left && x < ok.rect.right && y >= ok.rect.top && y < ok.rect.bottom)
                continue;
            // The bounds come first, so bits outside the picture are not read and count as white.
            // The lowest bit is the leftmost pixel: x = 10 is bit 2 of byte 1.
            bool set = x < picture->width && y < picture->height &&
                       (picture->bits[y * stride + x / 8] >> (x % 8) & 1);
            uint32_t expected = set ? 0x000000u : 0xFFFFFFu;
            black += set;
            if (plat_test::WindowPixel(about, x, y) != expected) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Without this, a resource with no set bits and a blank white box would match each other and
    // pass.
    EXPECT_GT(black, 1000);  // the text is there
    // The button lies over the picture, below its foot.
    EXPECT_GE(ok.rect.top, 337);
    EXPECT_EQ(plat_test::WindowPixel(about, (ok.rect.left + ok.rect.right) / 2, ok.rect.top),
              0x000000u);
}

TEST_F(AboutBoxTest, RepeatedPaintingHoldsNoDrawingObjects) {
    HWND about = Open(IDM_ABOUT);
    const auto before = plat_test::LiveGdiObjects();
    for (int i = 0; i < 5; ++i) {
        InvalidateRect(about, nullptr, TRUE);
        plat_test::PumpMessages();
        // Sent directly after the queue is drained, so painting also runs when nothing has been
        // invalidated.
        SendMessage(about, WM_PAINT, 0, 0);
    }
    const auto after = plat_test::LiveGdiObjects();
    EXPECT_EQ(after.total(), before.total());
    EXPECT_EQ(after.bitmaps, 0);
    EXPECT_EQ(after.dcs, 0);
}

TEST_F(AboutBoxTest, TwoBoxesEachCloseWithTheirOwnOk) {
    HWND first = Open(IDM_ABOUT);
    HWND second = Open(IDM_ABOUT);
    ASSERT_TRUE(first && second);
    ASSERT_NE(first, second);
    // The later box closes first, and the earlier one must still answer its own button afterwards.
    plat_test::ClickControl(GetDlgItem(second, IDC_ABOUT_OK));
    EXPECT_FALSE(IsWindow(second));
    EXPECT_TRUE(IsWindow(first));
    plat_test::ClickControl(GetDlgItem(first, IDC_ABOUT_OK));
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(AboutBoxTest, AnswersZeroToEverythingAndOnlyOkCloses) {
    HWND about = Open(IDM_ABOUT);
    // Initialisation returned 0 too: "OK" did not get the focus.
    EXPECT_NE(GetFocus(), GetDlgItem(about, IDC_ABOUT_OK));
    for (WPARAM id : {WPARAM(IDCANCEL), WPARAM(IDOK), WPARAM(1028), WPARAM(0)})
        EXPECT_EQ(ABOUTDLGPROC(about, WM_COMMAND, id, 0), 0) << id;
    SendMessage(about, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(about));

    const int before = plat_test::Ctl3dColorChangeCount();
    EXPECT_EQ(ABOUTDLGPROC(about, WM_SYSCOLORCHANGE, 0, 0), 0);
    EXPECT_EQ(plat_test::Ctl3dColorChangeCount(), before + 1);
    EXPECT_EQ(ABOUTDLGPROC(about, WM_INITDIALOG, 0, 0), 0);
    // This comes last because it destroys the box the earlier checks use.
    EXPECT_EQ(ABOUTDLGPROC(about, WM_COMMAND, IDC_ABOUT_OK, 0), 0);
    EXPECT_FALSE(IsWindow(about));
}

}  // namespace
