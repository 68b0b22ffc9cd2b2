// The program-wide settings. LoadSettings gives every one its value before
// the main window exists: the file's, or its row's default
// (settings/settings_table.cpp), so a run without a file is a first run.
#include "settings/settings_store.h"

#include "platform/gdi.h"
#include "platform/user.h"
#include "resources/resource_ids.h"

PositionRecord Position;
HWND ControlsDialog = 0;

static int16_t SampleInterval;
static int16_t FSRLowWarn;
static int16_t GraphSelect;
static int16_t CaptionSelect;
static int16_t GraphType;
static int16_t SampleSize;
static int16_t FrontColor;
static int16_t RearColor;

void SetSampleInterval(int16_t seconds, BOOL notify) {
    SampleInterval = seconds;
    // The timer cannot wait for the next tick to learn its new period.
    if (notify) SendMessage(GetParent(ControlsDialog), WM_COMMAND, CMD_RESET_TIMER, 0);
}
int16_t GetSampleInterval() { return SampleInterval; }

void SetFSRLowWarn(int16_t percent) { FSRLowWarn = percent; }
int16_t GetFSRLowWarn() { return FSRLowWarn; }

void SetGraphSelect(int16_t value) { GraphSelect = value; }
int16_t GetGraphSelect() { return GraphSelect; }

void SetCaptionSelect(int16_t value) { CaptionSelect = value; }
int16_t GetCaptionSelect() { return CaptionSelect; }

void SetGraphType(int16_t value) { GraphType = value; }
int16_t GetGraphType() { return GraphType; }

void SetSampleSize(int16_t value) { SampleSize = value; }
int16_t GetSampleSize() { return SampleSize; }

void SetColorIndex(int16_t which, int16_t index) {
    if (index > LAST_COLOR_INDEX) index = LAST_COLOR_INDEX;
    if (index < 0) index = 0;
    if (which == COLOR_FRONT) FrontColor = index;
    else if (which == COLOR_REAR) RearColor = index;
}

int16_t GetColorIndex(int16_t which) { return which == COLOR_FRONT ? FrontColor : RearColor; }

COLORREF ColorFromIndex(int16_t which) { return PALETTEINDEX(GetColorIndex(which)); }
