// The Colours dialog: the scroll bars' requests with their clamps, the
// preview trace, and the handles that name the latest dialog only.
#include "dialogs/dialogs.h"
#include "dialogs_fixture.h"

namespace {

const uint32_t kRed = 0xFF0000, kLightBlue = 0xA6CAF0, kBlack = 0x000000;
// Palette entries 10 to 13.
const uint32_t kDragColours[] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000};

class ColorsDialogTest : public DialogTest {
protected:
    static uint32_t PreviewPixel(HWND dialog, int x, int y) {
        return plat_test::WindowPixel(GetDlgItem(dialog, IDC_PREVIEW), x, y);
    }
};

TEST_F(ColorsDialogTest, BarsCoverThePaletteAndTakeTheStoredColoursAtThePaint) {
    SetColorIndex(COLOR_FRONT, 13);
    SetColorIndex(COLOR_REAR, 4);
    SendMessage(window, WM_SYSCOMMAND, IDM_COLORS, 0);
    HWND dialog = ColorPreview ? GetParent(ColorPreview) : 0;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(harness::Title(dialog), "WEXA Color Controls");
    EXPECT_EQ(ColorRearBar, GetDlgItem(dialog, IDC_REAR_BAR));
    EXPECT_EQ(ColorFrontBar, GetDlgItem(dialog, IDC_FRONT_BAR));
    // Before the first paint the thumbs are where the range left them.
    for (int bar : {IDC_REAR_BAR, IDC_FRONT_BAR}) {
        plat_test::ControlInfo info = Read(dialog, bar);
        EXPECT_EQ(info.scrollMin, 0);
        EXPECT_EQ(info.scrollMax, 19);
        EXPECT_EQ(info.scrollPos, 0);
    }
    plat_test::PumpMessages();
    EXPECT_EQ(Read(dialog, IDC_FRONT_BAR).scrollPos, 13);
    EXPECT_EQ(Read(dialog, IDC_REAR_BAR).scrollPos, 4);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_COLOR_OK));
}

// Each request code from either bar, from a given index; the result is
// stored and shown by that bar.
TEST_F(ColorsDialogTest, RequestCodesMoveTheIndexWithinTheClamps) {
    struct Case {
        int16_t which;
        int16_t start;
        int code;
        int thumb;
        int16_t expected;
    } cases[] = {
        {COLOR_FRONT, 19, SB_LINEDOWN, 0, 19},
        {COLOR_FRONT, 0, SB_LINEUP, 0, 0},
        {COLOR_REAR, 19, SB_PAGEDOWN, 0, 19},
        {COLOR_REAR, 0, SB_PAGEUP, 0, 0},
        {COLOR_FRONT, 5, SB_LINEUP, 0, 4},
        {COLOR_FRONT, 5, SB_LINEDOWN, 0, 6},
        {COLOR_REAR, 5, SB_PAGEUP, 0, 4},
        {COLOR_REAR, 5, SB_PAGEDOWN, 0, 6},
        {COLOR_FRONT, 5, SB_THUMBPOSITION, 12, 12},
        {COLOR_REAR, 5, SB_THUMBTRACK, 17, 17},
        {COLOR_FRONT, 5, SB_TOP, 0, 0},
        {COLOR_REAR, 5, SB_BOTTOM, 0, 19},
        {COLOR_FRONT, 5, SB_ENDSCROLL, 0, 5},
    };
    HWND dialog = Open(IDM_COLORS);
    for (const Case& c : cases) {
        SetColorIndex(COLOR_FRONT, 9);
        SetColorIndex(COLOR_REAR, 9);
        SetColorIndex(c.which, c.start);
        const int16_t other = c.which == COLOR_FRONT ? COLOR_REAR : COLOR_FRONT;
        HWND bar = GetDlgItem(dialog, c.which == COLOR_FRONT ? IDC_FRONT_BAR : IDC_REAR_BAR);
        plat_test::ScrollRequest(bar, c.code, c.thumb);
        EXPECT_EQ(GetColorIndex(c.which), c.expected) << "code " << c.code << " from " << c.start;
        EXPECT_EQ(GetColorIndex(other), 9) << "code " << c.code;
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.expected) << "code " << c.code;
    }
}

TEST_F(ColorsDialogTest, ThumbDragStoresAndShowsEveryIndexOnTheWay) {
    HWND dialog = Open(IDM_COLORS);
    HWND bar = GetDlgItem(dialog, IDC_REAR_BAR);
    for (int16_t index = 10; index <= 13; ++index) {
        plat_test::ScrollRequest(bar, SB_THUMBTRACK, index);
        EXPECT_EQ(GetColorIndex(COLOR_REAR), index);
        EXPECT_EQ(PreviewPixel(dialog, 3, 3), kDragColours[index - 10]) << index;
    }
    plat_test::ScrollRequest(bar, SB_THUMBPOSITION, 13);
    plat_test::ScrollRequest(bar, SB_ENDSCROLL, 0);
    EXPECT_EQ(GetColorIndex(COLOR_REAR), 13);
    EXPECT_EQ(PreviewPixel(dialog, 3, 3), kRed);
}

TEST_F(ColorsDialogTest, PreviewTraceFor46By26) {
    SetColorIndex(COLOR_FRONT, 13);  // red
    SetColorIndex(COLOR_REAR, 9);    // light blue
    HWND dialog = Open(IDM_COLORS);
    RECT client;
    GetClientRect(GetDlgItem(dialog, IDC_PREVIEW), &client);
    ASSERT_EQ(client.right, 46);
    ASSERT_EQ(client.bottom, 26);

    // Drawn outside the paint cycle, as a scroll does: the frame control's
    // own painting would cover the trace's low corner on the frame's row.
    DrawColorPreview(GetDlgItem(dialog, IDC_PREVIEW));
    // The corners of the trace: (1, 13), (11, 25), (33, 1), then up to the
    // frame at (45, 13), which a line leaves out.
    for (auto p :
         {POINT{1, 13}, POINT{11, 25}, POINT{33, 1}, POINT{44, 12}, POINT{6, 19}, POINT{22, 13}})
        EXPECT_EQ(PreviewPixel(dialog, p.x, p.y), kRed) << p.x << "," << p.y;
    for (auto p : {POINT{1, 1}, POINT{44, 24}, POINT{11, 1}, POINT{33, 24}, POINT{1, 12}})
        EXPECT_EQ(PreviewPixel(dialog, p.x, p.y), kLightBlue) << p.x << "," << p.y;
    // The one-pixel black frame is left as it is.
    for (auto p : {POINT{0, 0}, POINT{45, 13}, POINT{11, 0}, POINT{20, 25}, POINT{0, 13}})
        EXPECT_EQ(PreviewPixel(dialog, p.x, p.y), kBlack) << p.x << "," << p.y;
    // The dialog shows the preview where the control lies.
    plat_test::ControlInfo preview = Read(dialog, IDC_PREVIEW);
    EXPECT_EQ(plat_test::WindowPixel(dialog, preview.rect.left + 33, preview.rect.top + 1), kRed);
    EXPECT_EQ(plat_test::LiveGdiObjects().total(), 0);
}

// With two open, the handles name the later one: the earlier one's bars
// change no colour, and its scrolls and paints act on the later one.
TEST_F(ColorsDialogTest, AnEarlierDialogActsOnTheLatestOnesControls) {
    HWND earlier = Open(IDM_COLORS);
    HWND later = Open(IDM_COLORS);
    ASSERT_EQ(ColorPreview, GetDlgItem(later, IDC_PREVIEW));

    plat_test::ScrollRequest(GetDlgItem(earlier, IDC_FRONT_BAR), SB_BOTTOM);
    EXPECT_EQ(GetColorIndex(COLOR_FRONT), 0);

    SetColorIndex(COLOR_REAR, 13);
    plat_test::ScrollRequest(GetDlgItem(earlier, IDC_REAR_BAR), SB_LINEUP);
    EXPECT_EQ(GetColorIndex(COLOR_REAR), 13);
    EXPECT_EQ(PreviewPixel(later, 3, 3), kRed);
    EXPECT_EQ(PreviewPixel(earlier, 3, 3), kLightBlue);

    InvalidateRect(earlier, nullptr, TRUE);
    plat_test::PumpMessages();
    EXPECT_EQ(Read(later, IDC_REAR_BAR).scrollPos, 13);
    EXPECT_EQ(Read(earlier, IDC_REAR_BAR).scrollPos, 9);
}

// Once the latest has closed, the handles name nothing; the earlier one
// still works as a window but draws and sets nothing through them, even
// after another window has taken one of the freed handles.
TEST_F(ColorsDialogTest, AfterTheLatestClosesNothingIsDrawnThroughItsControls) {
    HWND earlier = Open(IDM_COLORS);
    HWND later = Open(IDM_COLORS);
    const HWND stalePreview = ColorPreview;
    plat_test::ClickControl(GetDlgItem(later, IDC_COLOR_OK));
    ASSERT_FALSE(IsWindow(later));
    ASSERT_FALSE(IsWindow(stalePreview));
    // Handles come round again: make windows until one takes the preview's.
    HWND reused = 0;
    for (int tries = 0; tries < 70000 && reused != stalePreview; ++tries) {
        if (reused) DestroyWindow(reused);
        reused = harness::PlainWindow(46, 26);
    }
    ASSERT_EQ(reused, stalePreview);

    SetColorIndex(COLOR_REAR, 13);
    plat_test::ScrollRequest(GetDlgItem(earlier, IDC_REAR_BAR), SB_LINEDOWN);
    InvalidateRect(earlier, nullptr, TRUE);
    plat_test::PumpMessages();
    RefreshColorControls();
    EXPECT_EQ(GetColorIndex(COLOR_REAR), 13);
    EXPECT_EQ(PreviewPixel(earlier, 3, 3), kLightBlue);
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 46; ++x)
            if (plat_test::WindowPixel(reused, x, y) == kRed) FAIL() << "drawn into another window";
    EXPECT_EQ(plat_test::LiveGdiObjects().total(), 0);
    EXPECT_TRUE(IsWindow(earlier));
}

TEST_F(ColorsDialogTest, OnlyOkClosesAndTheColoursStay) {
    HWND dialog = Open(IDM_COLORS);
    plat_test::ScrollRequest(GetDlgItem(dialog, IDC_FRONT_BAR), SB_THUMBPOSITION, 16);
    for (WPARAM id : {WPARAM(IDCANCEL), WPARAM(1), WPARAM(IDC_PREVIEW), WPARAM(4242)})
        EXPECT_EQ(SendMessage(dialog, WM_COMMAND, id, 0), 1) << id;
    SendMessage(dialog, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(dialog));
    plat_test::ClickControl(GetDlgItem(dialog, IDC_COLOR_OK));
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(GetColorIndex(COLOR_FRONT), 16);
}

TEST_F(ColorsDialogTest, PassesColourChangesToTheLookLibrary) {
    HWND dialog = Open(IDM_COLORS);
    const int before = plat_test::Ctl3dColorChangeCount();
    EXPECT_EQ(COLORDLGPROC(dialog, WM_SYSCOLORCHANGE, 0, 0), 0);
    EXPECT_EQ(plat_test::Ctl3dColorChangeCount(), before + 1);
}

}  // namespace
