// The caption read-out. The title is rewritten only when it differs, so an
// unchanged figure costs no caption redraw between ticks.
#include "display/caption_statistic.h"

#include <cstdint>
#include <cstring>

#include "platform/bios.h"
#include "platform/kernel.h"
#include "platform/toolhelp.h"
#include "platform/user.h"
#include "settings/settings_store.h"

// Free memory in KB. The byte count is 64 bits wide today; its KB figure
// fits 32 bits up to 4 TiB, and stops at the largest one beyond.
static unsigned FreeVirtualKb() {
    const uint64_t kb = GetFreeSpace(0) >> 10;
    return kb > UINT32_MAX ? UINT32_MAX : static_cast<unsigned>(kb);
}

// Free memory less the swap file, in KB: never below 0, and held at the
// largest signed 32-bit figure (2 TiB) beyond it.
static unsigned FreeRamKb() {
    MEMMANINFO info;
    std::memset(&info, 0, sizeof info);
    info.dwSize = sizeof info;
    // A failed query leaves the swap fields 0: the figure is then the free
    // memory without the swap file taken off.
    MemManInfo(&info);
    const uint64_t freeBytes = GetFreeSpace(0);
    const int64_t freeSigned = freeBytes > INT64_MAX ? INT64_MAX : static_cast<int64_t>(freeBytes);
    const int64_t swapBytes = static_cast<int64_t>(info.dwSwapFilePages) * info.wPageSize;
    const int64_t bytes = freeSigned - swapBytes;
    if (bytes < 0) return 0;
    const int64_t kb = bytes >> 10;
    return kb > INT32_MAX ? INT32_MAX : static_cast<unsigned>(kb);
}

static unsigned TaskCount() { return GetNumTasks(); }
static unsigned FreeSystemPercent() { return GetFreeSystemResources(GFSR_SYSTEMRESOURCES); }
static unsigned FreeGdiPercent() { return GetFreeSystemResources(GFSR_GDIRESOURCES); }
static unsigned FreeUserPercent() { return GetFreeSystemResources(GFSR_USERRESOURCES); }
static unsigned ConventionalKb() { return BiosMemorySize(); }

const CaptionFigure CaptionStatistic[] = {
    {0, "%uKB VM Free", FreeVirtualKb, "Free Virtual Memory"},
    {1, "%u Tasks", TaskCount, "Active Tasks"},
    {2, "%u%% FSR", FreeSystemPercent, "Free System Resources"},
    {3, "%u%% GDI Free", FreeGdiPercent, "Free GDI Resources"},
    {4, "%u%% USER Free", FreeUserPercent, "Free USER Resources"},
    {5, "%dKB RAM Free", FreeRamKb, "Free RAM"},
    {6, "%uKB Conventional Memory", ConventionalKb, nullptr},
};
const int CaptionFigureCount = sizeof CaptionStatistic / sizeof CaptionStatistic[0];

void UpdateCaption(HWND window) {
    // Room for the longest text, a 64-bit figure's included.
    char text[48];
    std::memset(text, ' ', 20);
    text[20] = '\0';

    // A value no figure has (a hand-edited file): the 20 spaces stand.
    const int16_t select = GetCaptionSelect();
    for (int i = 0; i < CaptionFigureCount; i++) {
        if (CaptionStatistic[i].select == select) {
            wsprintf(text, CaptionStatistic[i].format, CaptionStatistic[i].read());
            break;
        }
    }

    // Only the first 19 characters of the title are read back, and only
    // those are compared.
    char current[20];
    const int n = GetWindowText(window, current, sizeof current);
    if (std::strncmp(current, text, n > 0 ? n : 0) != 0) SetWindowText(window, text);
}
