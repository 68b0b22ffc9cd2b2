// The caption read-out: each statistic's text, and when the title is left
// alone.
#include <string>

#include "display/caption_statistic.h"
#include "program_harness.h"

namespace {

// 64-bit constants, so that products such as 5 * TiB are not cut to 32 bits before they reach the
// platform.
const uint64_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB, TiB = 1024 * GiB;

class CaptionStatistic : public ::testing::Test {
protected:
    // The starting title shares no beginning with any read-out, so an update that does nothing is
    // noticed.
    void SetUp() override {
        harness::StartClean();
        window = harness::PlainWindow(40, 20);
        SetWindowText(window, "Sindravel");
    }
    HWND window = 0;
};

// Selection 0 shows the free space in KB, and 5 shows it less the swap in use, pages times page
// size. 262144 pages of 4096 bytes are 1 GiB, so 8 GiB leaves 7340032KB. Results are held at 0
// below and at the largest 32-bit or 31-bit value above; an unknown selection gives blanks.
TEST_F(CaptionStatistic, EachStatisticsText) {
    struct Case {
        int16_t select;
        uint64_t freeBytes;
        uint32_t swapPages;
        uint16_t pageSize;
        bool memManOk;
        const char* title;
    } cases[] = {
        {0, 100 * MiB, 0, 4096, true, "102400KB VM Free"},
        {0, 5 * GiB, 0, 4096, true, "5242880KB VM Free"},          // beyond 32 bits of bytes
        {0, 1023, 0, 4096, true, "0KB VM Free"},
        {0, 5 * TiB, 0, 4096, true, "4294967295KB VM Free"},      // beyond 32 bits of KB
        {5, 40 * MiB, 0, 4096, true, "40960KB RAM Free"},
        {5, 40 * MiB, 20480, 4096, true, "0KB RAM Free"},         // swap larger than free
        {5, 8 * GiB, 262144, 4096, true, "7340032KB RAM Free"},   // 1 GiB of swap
        {5, 8 * GiB, 0, 4096, false, "8388608KB RAM Free"},       // failed query: nothing taken off
        {5, 3 * TiB, 0, 4096, true, "2147483647KB RAM Free"},     // beyond 31 bits of KB
        {7, 40 * MiB, 0, 4096, true, "                    "},
        {-1, 40 * MiB, 0, 4096, true, "                    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Put back for each case, because UpdateCaption leaves a title alone when its beginning
        // already matches. The two blank cases in a row would otherwise hide a missing update.
        SetWindowText(window, "Sindravel");
        SetCaptionSelect(c.select);
        plat_test::SetFreeSpace(c.freeBytes);
        // These figures are set before the update, which formats what the platform reports at that
        // moment.
        plat_test::SetMemManInfo(c.swapPages, c.pageSize, c.memManOk);
        UpdateCaption(window);
        EXPECT_EQ(harness::Title(window), c.title);
    }
}

TEST_F(CaptionStatistic, CountsAndPercentages) {
    plat_test::SetNumTasks(123);
    // Three different values, so a read-out that took its neighbour's figure would show: 63
    // belongs to selection 2, 40 to 3 and 100 to 4.
    plat_test::SetFreeResources(63, 40, 100);
    plat_test::SetBiosMemorySize(640);
    const struct {
        int16_t select;
        const char* title;
    } cases[] = {
        {1, "123 Tasks"},      {2, "63% FSR"},      {3, "40% GDI Free"},
        {4, "100% USER Free"}, {6, "640KB Conventional Memory"},
    };
    for (const auto& c : cases) {
        SetWindowText(window, "Sindravel");
        SetCaptionSelect(c.select);
        UpdateCaption(window);
        EXPECT_EQ(harness::Title(window), c.title);
    }
}

// Only the first 19 characters of the title are read back and compared,
// and only as many as it has.
TEST_F(CaptionStatistic, TitleIsReplacedOnlyWhenItsBeginningDiffers) {
    SetCaptionSelect(6);
    plat_test::SetBiosMemorySize(640);
    // "640KB Conventional " with its space is exactly 19 characters, so "Mumble" after it goes
    // unnoticed. "640KB" is compared over 5 characters only and stays, while the z in
    // "Conventionaz" is the 18th and forces the new text.
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"640KB Conventional Memory", "640KB Conventional Memory"},
        {"640KB Conventional Mumble", "640KB Conventional Mumble"},   // differs after 19
        {"640KB Conventional", "640KB Conventional"},                 // a beginning of the text
        {"640KB", "640KB"},
        {"640KB Conventionaz", "640KB Conventional Memory"},
        {"Sindravel", "640KB Conventional Memory"},
        {"640KB conventional", "640KB Conventional Memory"},         // case counts
    };
    for (const auto& c : cases) {
        SetWindowText(window, c.before);
        UpdateCaption(window);
        EXPECT_EQ(harness::Title(window), c.after) << c.before;
    }
}

// Going from 63 to 7 changes the first character, so the comparison of beginnings lets the shorter
// text through and nothing of the old title remains.
TEST_F(CaptionStatistic, FollowsAChangingFigure) {
    SetCaptionSelect(2);
    plat_test::SetFreeResources(63, 90, 90);
    UpdateCaption(window);
    EXPECT_EQ(harness::Title(window), "63% FSR");
    plat_test::SetFreeResources(7, 90, 90);
    UpdateCaption(window);
    EXPECT_EQ(harness::Title(window), "7% FSR");
}

}  // namespace
