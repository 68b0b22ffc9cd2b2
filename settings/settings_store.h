// The program-wide settings and the window placement, behind small getters
// and setters. Readers pick up a new value the next time they run.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"

struct PositionRecord {
    int16_t Horizontal;  // left edge, screen pixels
    int16_t Vertical;    // top edge
    int16_t Height;
    int16_t Width;
    int16_t StayOnTop;  // 0 normal band, anything else topmost
};

extern PositionRecord Position;  // the main window's placement
extern HWND ControlsDialog;      // the Controls dialog that last got a message

void SetSampleInterval(int16_t seconds, BOOL notify);
int16_t GetSampleInterval();
void SetFSRLowWarn(int16_t percent);
int16_t GetFSRLowWarn();
void SetGraphSelect(int16_t value);
int16_t GetGraphSelect();
void SetCaptionSelect(int16_t value);
int16_t GetCaptionSelect();
void SetGraphType(int16_t value);
int16_t GetGraphType();
void SetSampleSize(int16_t value);
int16_t GetSampleSize();

#define COLOR_REAR 0   // background
#define COLOR_FRONT 1  // foreground
#define LAST_COLOR_INDEX (STATIC_COLOR_COUNT - 1)
void SetColorIndex(int16_t which, int16_t index);  // clamped to 0..LAST_COLOR_INDEX
int16_t GetColorIndex(int16_t which);
COLORREF ColorFromIndex(int16_t which);
