// Surfaces keep a byte a pixel while every colour drawn has an index: the
// dialogs' pictures among them, which behind their text would otherwise
// hold four bytes a pixel all the run.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/core/backend.h"
#include "platform/core/user_state.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "resources/resource_ids.h"

namespace {

constexpr uint32_t kFace = 0xC0C0C0;  // a static colour

// The ith of 256 colours, none of them static.
uint32_t Color(int i) { return 0x000107u + 0x100u * static_cast<uint32_t>(i); }

// A surface of 16 x 16 in the face colour, with n more colours put on its
// first row and the ones below it; 20 static colours and 236 more fill
// its table.
plat::Surface WithColors(int n) {
    plat::Surface s;
    s.resize(16, 16, kFace);
    for (int i = 0; i < n; ++i) s.put(i % 16, i / 16, Color(i));
    return s;
}

TEST(SurfaceTest, PutKeepsIndicesUntilTheTableIsFullAndEveryPixelThrough) {
    struct Case {
        int colors;
        bool indexed;
    } cases[] = {{0, true}, {1, true}, {200, true}, {236, true}, {237, false}, {256, false}};
    for (const Case& c : cases) {
        const plat::Surface s = WithColors(c.colors);
        EXPECT_EQ(s.indexed, c.indexed) << c.colors << " colours";
        for (int i = 0; i < 256; ++i) {
            const uint32_t want = i < c.colors ? Color(i) : kFace;
            ASSERT_EQ(s.at(i % 16, i / 16), want) << c.colors << " colours, pixel " << i;
        }
    }
}

TEST(SurfaceTest, FillAllGoesBackToIndicesFromWordsAndFromAFullTable) {
    for (int colors : {0, 236, 256}) {
        plat::Surface s = WithColors(colors);
        s.words();  // as a copy of words leaves it
        s.fillAll(0x123456);
        EXPECT_TRUE(s.indexed) << colors;
        EXPECT_TRUE(s.pixels.empty()) << colors << ": the words are let go";
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(s.at(x, y), 0x123456u) << colors;
    }
    // Indexed with its table full: the new colour has no index, so words.
    plat::Surface full = WithColors(236);
    full.fillAll(0x654321);
    EXPECT_FALSE(full.indexed);
    EXPECT_EQ(full.at(15, 15), 0x654321u);
    EXPECT_EQ(full.at(0, 0), 0x654321u);
}

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

BOOL QuietDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The dialogs as the program opens them: each and every one of its
// controls painted into indices.
TEST(SurfaceTest, OpenDialogsAndTheirControlsHoldIndices) {
    plat_test::Reset();
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = 1;
    wc.lpszClassName = "Parent";
    ASSERT_TRUE(RegisterClass(&wc));
    const HWND parent = CreateWindow("Parent", "Gauge", WS_CAPTION | WS_VISIBLE, 100, 50, 150, 75,
                                     0, 0, 1, nullptr);
    ASSERT_TRUE(parent);
    for (const char* name : {"CONTROL", "COLOR", "COPYRIGHT"}) {
        const HWND dialog = CreateDialog(1, name, parent, QuietDialog);
        ASSERT_TRUE(dialog) << name;
        plat_test::PumpMessages();
        const plat::Window* w = plat::findWindow(dialog);
        ASSERT_TRUE(w) << name;
        EXPECT_TRUE(w->surface.indexed) << name;
        int controls = 0;
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT), ++controls) {
            const plat::Window* cw = plat::findWindow(c);
            ASSERT_TRUE(cw);
            EXPECT_TRUE(cw->surface.indexed) << name << ", control " << GetDlgCtrlID(c);
        }
        EXPECT_GT(controls, 0) << name;
        DestroyWindow(dialog);
    }
}

}  // namespace
