// Turns the idle passes since the last tick into load samples at the head
// of the history, repaints, and warns once when free resources run low.
#include "history/sampler.h"

#include <limits>

#include "display/graph_painter.h"
#include "history/history_ring.h"
#include "platform/rtclock.h"
#include "platform/user.h"
#include "settings/settings_store.h"

// The rows depend on the 64-bit significand: double puts some samples one
// row off where the exact row is a whole number.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the sample rows need an 80-bit long double");

uint32_t PeakRate = 1;
int16_t FsrWarned = 0;

void TakeSample(HWND window) {
    RtTime now;
    RtGetTime(&now);

    // 32-bit wrapping arithmetic: an earlier reading turns into a huge
    // elapsed time through the unsigned division, never a negative one.
    const uint32_t elapsedMs =
        (static_cast<uint32_t>(now.seconds) - static_cast<uint32_t>(LastSampleTime.seconds)) *
            1000u +
        static_cast<uint32_t>(static_cast<int32_t>(now.milliseconds) -
                              static_cast<int32_t>(LastSampleTime.milliseconds)) +
        500u;
    uint32_t elapsed = elapsedMs / 1000u;
    LastSampleTime = now;
    if (elapsed == 0) elapsed = 1;

    // An interval of 0 can only come from a hand-edited file; read it as 1.
    uint16_t interval = static_cast<uint16_t>(GetSampleInterval());
    if (interval == 0) interval = 1;
    uint16_t n = static_cast<uint16_t>(elapsed / interval);
    if (n == 0) n = 1;
    const uint16_t sampleSize = static_cast<uint16_t>(GetSampleSize());
    if (sampleSize < n) n = sampleSize;

    const uint32_t rate = IdleCount / elapsed;
    IdleCount = 0;
    if (rate > PeakRate) PeakRate = rate;

    if (n != 0) {
        const long double quotient =
            static_cast<long double>(rate) / static_cast<long double>(PeakRate);
        const long double v = quotient * 200.0L;
        const long double row = v * static_cast<long double>(PixelsPerUnit);
        const float value = static_cast<float>(v);
        const int16_t y = static_cast<int16_t>(row);
        for (uint16_t i = 0; i < n; ++i) {
            HistoryHead = History[HistoryHead].next;
            History[HistoryHead].value = value;
            History[HistoryHead].y = y;
        }
    }

    PaintGraph(window);

    const UINT freePercent = GetFreeSystemResources(GFSR_SYSTEMRESOURCES);
    if (freePercent <= static_cast<uint16_t>(GetFSRLowWarn())) {
        if (!FsrWarned) {
            // Set before the box: its modal loop runs this again on every tick.
            FsrWarned = 1;
            MessageBeep(MB_ICONEXCLAMATION);
            MessageBox(window, "FSR below selected Threshold", "WEXA", MB_ICONEXCLAMATION | MB_OK);
        }
    } else {
        FsrWarned = 0;
    }
}
