// The caption read-out: each statistic's text, and when the title is left
// alone.
#include <string>
#include <vector>

#include "dialogs_fixture.h"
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
        {0, 5 * GiB, 0, 4096, true, "5242880KB VM Free"},  // beyond 32 bits of bytes
        {0, 1023, 0, 4096, true, "0KB VM Free"},
        {0, 5 * TiB, 0, 4096, true, "4294967295KB VM Free"},  // beyond 32 bits of KB
        {5, 40 * MiB, 0, 4096, true, "40960KB RAM Free"},
        {5, 40 * MiB, 20480, 4096, true, "0KB RAM Free"},        // swap larger than free
        {5, 8 * GiB, 262144, 4096, true, "7340032KB RAM Free"},  // 1 GiB of swap
        {5, 8 * GiB, 0, 4096, false, "8388608KB RAM Free"},      // failed query: nothing taken off
        {5, 3 * TiB, 0, 4096, true, "2147483647KB RAM Free"},    // beyond 31 bits of KB
        {99, 40 * MiB, 0, 4096, true, "                    "},   // no figure's value
        {-1, 40 * MiB, 0, 4096, true, "                    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SetWindowText(window, "Sindravel");
        SetCaptionSelect(c.select);
        plat_test::SetFreeSpace(c.freeBytes);
        plat_test::SetMemManInfo(c.swapPages, c.pageSize, c.memManOk);
        UpdateCaption(window);
        EXPECT_EQ(harness::Title(window), c.title);
    }
}

// Every figure: its CaptionSelect value, its name in the Controls dialog
// (null where the dialog does not offer it), and its text for the figures
// that SetFigures() gives.
const struct Figure {
    int16_t select;
    const char* label;
    const char* title;
} kFigures[] = {
    {0, "Free Virtual Memory", "40960KB VM Free"}, {1, "Active Tasks", "123 Tasks"},
    {2, "Free System Resources", "63% FSR"},       {3, "Free GDI Resources", "40% GDI Free"},
    {4, "Free USER Resources", "100% USER Free"},  {5, "Free RAM", "32768KB RAM Free"},
    {6, nullptr, "640KB Conventional Memory"},
};

void SetFigures() {
    plat_test::SetFreeSpace(40 * MiB);
    plat_test::SetMemManInfo(2048, 4096, true);  // 8 MiB of swap
    plat_test::SetNumTasks(123);
    plat_test::SetFreeResources(63, 40, 100);
    plat_test::SetBiosMemorySize(640);
}

TEST_F(CaptionStatistic, EachFigureShowsItsOwnNumber) {
    SetFigures();
    for (const Figure& f : kFigures) {
        SetWindowText(window, "Sindravel");
        SetCaptionSelect(f.select);
        UpdateCaption(window);
        EXPECT_EQ(harness::Title(window), f.title);
    }
}

class CaptionChoices : public DialogTest {};

// The list offers the figures that have a name, in the order of their
// values, and choosing one shows it at the next tick.
TEST_F(CaptionChoices, TheControlsDialogOffersTheNamedFigures) {
    std::vector<std::string> offered;
    for (const Figure& f : kFigures)
        if (f.label) offered.push_back(f.label);
    HWND dialog = Open(IDM_CONTROLS);
    EXPECT_EQ(Read(dialog, IDC_CAPTIONSELECT).items, offered);

    SetFigures();
    int place = 0;
    for (const Figure& f : kFigures) {
        if (!f.label) continue;
        plat_test::ChooseComboEntry(GetDlgItem(dialog, IDC_CAPTIONSELECT), place++);
        EXPECT_EQ(GetCaptionSelect(), f.select) << f.label;
        plat_test::AdvanceClockMs(1000);
        plat_test::PumpMessages();
        EXPECT_EQ(harness::Title(window), f.title);
    }
}

// Only the first 19 characters of the title are read back and compared,
// and only as many as it has.
TEST_F(CaptionStatistic, TitleIsReplacedOnlyWhenItsBeginningDiffers) {
    SetCaptionSelect(6);
    plat_test::SetBiosMemorySize(640);
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"640KB Conventional Memory", "640KB Conventional Memory"},
        {"640KB Conventional Mumble", "640KB Conventional Mumble"},  // differs after 19
        {"640KB Conventional", "640KB Conventional"},                // a beginning of the text
        {"640KB", "640KB"},
        {"640KB Conventionaz", "640KB Conventional Memory"},
        {"Sindravel", "640KB Conventional Memory"},
        {"640KB conventional", "640KB Conventional Memory"},  // case counts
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
