// The settings file's rows, one for each setting.
#include "settings/settings_table.h"

#define SECTION_CONTROLS "Controls"
#define SECTION_COLORS "Colors"
#define SECTION_POSITION "Position"

// The longest interval whose millisecond period fits the 16-bit timer;
// below 1 the period would be zero or wrap.
#define MAX_SAMPLE_INTERVAL 65

// A value loaded from the file reaches the timer only at its next start.
static void LoadSampleInterval(int16_t seconds) { SetSampleInterval(seconds, FALSE); }
static int16_t GetFrontColor() { return GetColorIndex(COLOR_FRONT); }
static void SetFrontColor(int16_t index) { SetColorIndex(COLOR_FRONT, index); }
static int16_t GetRearColor() { return GetColorIndex(COLOR_REAR); }
static void SetRearColor(int16_t index) { SetColorIndex(COLOR_REAR, index); }

// StayOnTop belongs to the placement but lives in "Controls", and the
// sample size, in "Controls" too, is saved with the placement.
// clang-format off
const SettingRow SettingsTable[] = {
    {SECTION_CONTROLS, "SampleInterval", 1, 1, MAX_SAMPLE_INTERVAL, GetSampleInterval, LoadSampleInterval, nullptr, FALSE},
    {SECTION_COLORS, "FrontColor", 0, 0, LAST_COLOR_INDEX, GetFrontColor, SetFrontColor, nullptr, FALSE},
    {SECTION_COLORS, "RearColor", 9, 0, LAST_COLOR_INDEX, GetRearColor, SetRearColor, nullptr, FALSE},
    {SECTION_CONTROLS, "GraphSelect", 0, INT16_MIN, INT16_MAX, GetGraphSelect, SetGraphSelect, nullptr, FALSE},
    {SECTION_CONTROLS, "CaptionSelect", 0, INT16_MIN, INT16_MAX, GetCaptionSelect, SetCaptionSelect, nullptr, FALSE},
    {SECTION_CONTROLS, "FSRLowWarn", 15, INT16_MIN, INT16_MAX, GetFSRLowWarn, SetFSRLowWarn, nullptr, FALSE},
    {SECTION_CONTROLS, "GraphType", 0, INT16_MIN, INT16_MAX, GetGraphType, SetGraphType, nullptr, FALSE},
    {SECTION_CONTROLS, "StayOnTop", 0, INT16_MIN, INT16_MAX, nullptr, nullptr, &PositionRecord::StayOnTop, FALSE},
    {SECTION_POSITION, "Horizontal", 0, INT16_MIN, INT16_MAX, nullptr, nullptr, &PositionRecord::Horizontal, TRUE},
    {SECTION_POSITION, "Vertical", 0, INT16_MIN, INT16_MAX, nullptr, nullptr, &PositionRecord::Vertical, TRUE},
    {SECTION_POSITION, "Height", 75, INT16_MIN, INT16_MAX, nullptr, nullptr, &PositionRecord::Height, TRUE},
    {SECTION_POSITION, "Width", 150, INT16_MIN, INT16_MAX, nullptr, nullptr, &PositionRecord::Width, TRUE},
    {SECTION_CONTROLS, "SampleSize", 60, INT16_MIN, INT16_MAX, GetSampleSize, SetSampleSize, nullptr, TRUE},
};
// clang-format on
const int SettingsCount = sizeof SettingsTable / sizeof SettingsTable[0];

int16_t SettingValue(const SettingRow* row, const PositionRecord* position) {
    return row->field ? position->*row->field : row->get();
}

void PutSetting(const SettingRow* row, PositionRecord* position, int16_t value) {
    if (value < row->lowest) value = row->lowest;
    if (value > row->highest) value = row->highest;
    if (row->field) position->*row->field = value;
    else row->set(value);
}
