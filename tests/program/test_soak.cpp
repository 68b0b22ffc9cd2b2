// A long run on the headless backend: a hundred thousand ticks with the
// clock moved by the test, the caption figure and the graph type changing,
// and every option dialog opened and closed a thousand times. Nothing the
// platform counts may pile up, and the process must not grow.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>

#include "dialogs_fixture.h"

namespace {

struct PlatformCounts {
    int windows = 0, timers = 0, menus = 0;
    plat_test::GdiCounts gdi;
    int files = 0;  // open descriptors
};

int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

PlatformCounts Count() {
    PlatformCounts c;
    c.windows = plat_test::WindowCount();
    c.timers = plat_test::TimerCount();
    c.menus = plat_test::MenuCount();
    c.gdi = plat_test::LiveGdiObjects();
    c.files = OpenDescriptors();
    return c;
}

long ResidentKb() {
    long size = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    const int got = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return got == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

class SoakTest : public DialogTest {
protected:
    // One timer tick, after the loop has counted a varying number of idle
    // passes, so the samples and rows change from tick to tick.
    void Tick() {
        const uint8_t before = HistoryHead;
        seed_ = seed_ * 1103515245u + 12345u;
        IdleCount += (seed_ >> 8) % 50000;
        plat_test::AdvanceClockMs(1000);
        plat_test::PumpMessages();
        // Exactly one sample per tick at interval 1: anything else means a
        // tick was lost or doubled.
        if (HistoryHead != History[before].next) ++missedTicks_;
        ++ticks_;
    }

    // Caption entries 0..5 and line or bar, chosen on the dialog's controls.
    void UseControls() {
        HWND dialog = Open(IDM_CONTROLS);
        ASSERT_TRUE(dialog);
        const int caption = controlsOpened_ % 6;
        plat_test::ChooseComboEntry(GetDlgItem(dialog, IDC_CAPTIONSELECT), caption);
        plat_test::ClickControl(GetDlgItem(dialog, controlsOpened_ % 2 ? IDC_BAR : IDC_LINE));
        if (GetCaptionSelect() != caption || GetGraphType() != controlsOpened_ % 2) ++lostChoices_;
        plat_test::ClickControl(GetDlgItem(dialog, IDC_CONTROLS_OK));
        if (IsWindow(dialog)) ++leftOpen_;
        // The conventional-memory figure is not in the list; only the
        // settings file chooses it.
        if (controlsOpened_ % 7 == 6) SetCaptionSelect(6);
        ++controlsOpened_;
    }

    // The colour bars moved, so the preview repaints with new brushes.
    void UseColours() {
        HWND dialog = Open(IDM_COLORS);
        ASSERT_TRUE(dialog);
        plat_test::ScrollRequest(GetDlgItem(dialog, IDC_FRONT_BAR), SB_LINEDOWN);
        plat_test::ScrollRequest(GetDlgItem(dialog, IDC_REAR_BAR), SB_LINEUP);
        plat_test::PumpMessages();
        plat_test::ClickControl(GetDlgItem(dialog, IDC_COLOR_OK));
        if (IsWindow(dialog)) ++leftOpen_;
        ++coloursOpened_;
    }

    void UseAbout() {
        HWND dialog = Open(IDM_ABOUT);
        ASSERT_TRUE(dialog);
        plat_test::ClickControl(GetDlgItem(dialog, IDC_ABOUT_OK));
        if (IsWindow(dialog)) ++leftOpen_;
        ++aboutOpened_;
    }

    // count ticks with openings of each dialog spread evenly among them.
    // Every 10,000th tick the resources dip, so a warning box opens and
    // closes, and the window is resized, so the history is rescaled.
    void Run(int count, int openingsEach) {
        const int period = count / openingsEach;
        for (int i = 0; i < count; ++i) {
            const int phase = i % period;
            if (phase == 0) UseControls();
            if (phase == period / 3) UseColours();
            if (phase == 2 * period / 3) UseAbout();
            if (i % 10000 == 5000) {
                plat_test::SetFreeResources(5, 5, 5);
                Tick();
                plat_test::SetFreeResources(90, 90, 90);
                const int height = 100 + (i / 10000) % 4 * 30;
                plat_test::UserPlaceWindow(window, 10, 10, 255, height);
                plat_test::PumpMessages();
            }
            Tick();
        }
    }

    uint32_t seed_ = 1;
    int ticks_ = 0, missedTicks_ = 0, lostChoices_ = 0, leftOpen_ = 0;
    int controlsOpened_ = 0, coloursOpened_ = 0, aboutOpened_ = 0;
};

// Under the sanitizers a tick costs some fifteen times as much and freed
// memory is held back, so that build runs a tenth of the ticks (with every
// opening) and leaves the resident set to the plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kTicks = 10000;
constexpr bool kResidentMeaningful = false;
#else
constexpr int kTicks = 100000;
constexpr bool kResidentMeaningful = true;
#endif
constexpr int kOpenings = 1000;
constexpr int kWarmUpTicks = kTicks / 10;

TEST_F(SoakTest, LongRunReturnsEveryObjectAndStaysTheSameSize) {
    const PlatformCounts start = Count();
    ASSERT_EQ(plat_test::TimerCount(), 1);

    // Warm-up: the heap, the caches and the test controls' own records
    // reach their working size before the resident set is read.
    Run(kWarmUpTicks, kWarmUpTicks / 100);
    const long residentBefore = ResidentKb();
    ASSERT_GT(residentBefore, 0);
    // The /proc readers keep the kernel's files open once read; the run
    // itself must add no descriptor.
    const int filesBefore = OpenDescriptors();
    const int warningsBefore = static_cast<int>(plat_test::MessageBoxes().size());
    seed_ = 7;
    ticks_ = controlsOpened_ = coloursOpened_ = aboutOpened_ = 0;

    Run(kTicks, kOpenings);

    const PlatformCounts end = Count();
    const long residentAfter = ResidentKb();

    EXPECT_EQ(controlsOpened_, kOpenings);
    EXPECT_EQ(coloursOpened_, kOpenings);
    EXPECT_EQ(aboutOpened_, kOpenings);
    EXPECT_GE(ticks_, kTicks);
    EXPECT_EQ(missedTicks_, 0);
    EXPECT_EQ(lostChoices_, 0);
    EXPECT_EQ(leftOpen_, 0);
    EXPECT_EQ(static_cast<int>(plat_test::MessageBoxes().size()) - warningsBefore, kTicks / 10000);

    EXPECT_EQ(end.windows, start.windows);
    EXPECT_EQ(end.timers, start.timers);
    EXPECT_EQ(end.menus, start.menus);
    EXPECT_EQ(end.gdi.dcs, start.gdi.dcs);
    EXPECT_EQ(end.gdi.pens, start.gdi.pens);
    EXPECT_EQ(end.gdi.brushes, start.gdi.brushes);
    EXPECT_EQ(end.gdi.bitmaps, start.gdi.bitmaps);
    EXPECT_EQ(end.files, filesBefore);
    if (kResidentMeaningful) {
        EXPECT_LT(residentAfter - residentBefore, 1024)
            << "resident " << residentBefore << " KB before, " << residentAfter << " KB after";
    }

    // Still working at the end: the next tick paints and sets the caption.
    SetCaptionSelect(1);
    Tick();
    EXPECT_NE(harness::Title(window).find(" Tasks"), std::string::npos);
}

}  // namespace
