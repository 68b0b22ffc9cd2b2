// The history ring. Fixed storage with one-byte links, so the painter's
// backward walk is a chain of table look-ups.
#include "history/history_ring.h"

#include "platform/user.h"

HistoryNode History[HISTORY_NODES];
uint8_t HistoryHead = 0;
const float HistoryFullScale = 200.0f;
const float RowsPerHeight = 0.005f;
float PixelsPerUnit = 0.0f;
RECT ClientExtent = {0, 0, 0, 0};
uint32_t IdleCount = 0;
RtTime LastSampleTime = {0, 0};

void CountIdlePass() { ++IdleCount; }

void ResetHistory() {
    for (int i = 0; i < HISTORY_NODES; ++i) {
        History[i].value = HistoryFullScale;
        History[i].prev = static_cast<uint8_t>(i - 1);
        History[i].next = static_cast<uint8_t>(i + 1);
    }
    History[0].prev = HISTORY_NODES - 1;
    History[HISTORY_NODES - 1].next = 0;
    // The rows are left alone: every caller rescales next.
    RtGetTime(&LastSampleTime);
    IdleCount = 0;
}

void RescaleHistory(HWND window) {
    GetClientRect(window, &ClientExtent);
    // Both products are exact in double; each is then rounded or truncated
    // once, as the float arithmetic of the rows requires.
    PixelsPerUnit = static_cast<float>(static_cast<double>(ClientExtent.bottom) *
                                       static_cast<double>(RowsPerHeight));
    for (int i = 0; i < HISTORY_NODES; ++i)
        History[i].y = static_cast<int16_t>(static_cast<double>(History[i].value) *
                                            static_cast<double>(PixelsPerUnit));
}
