// The 255-sample ring behind the graph, the idle-pass count and clock, and
// the scale that turns sample values into pixel rows.
#pragma once

#include "platform/rtclock.h"
#include "platform/types.h"

struct HistoryNode {
    float value;   // 200.0 fully idle, 0.0 fully busy
    int16_t y;     // pixel row for the current client height
    uint8_t prev;  // next older node
    uint8_t next;  // next newer node
};

#define HISTORY_NODES 255

extern HistoryNode History[HISTORY_NODES];
extern uint8_t HistoryHead;           // newest sample
extern const float HistoryFullScale;  // value of a fully idle sample
extern const float RowsPerHeight;     // the float nearest 0.005, bits 0x3BA3D70A
extern float PixelsPerUnit;           // client height x RowsPerHeight
extern RECT ClientExtent;             // the main window's client rectangle as last read
extern uint32_t IdleCount;            // main-loop passes since the last sample
extern RtTime LastSampleTime;

void CountIdlePass();
void ResetHistory();
void RescaleHistory(HWND window);
