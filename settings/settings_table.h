// Every setting of the settings file: its section and key, its default,
// the range loading holds it to, and where the program keeps it. Loading
// and saving walk these rows, and the store takes a row's default where
// the file has none.
#pragma once

#include "platform/types.h"
#include "settings/settings_store.h"

struct SettingRow {
    const char* section;
    const char* key;
    int16_t defaultValue;
    int16_t lowest, highest;  // what loading brings a value into
    // A setting of the store, through its getter and setter, or a field of
    // the window's placement.
    int16_t (*get)();
    void (*set)(int16_t value);
    int16_t PositionRecord::*field;
    // Saved only from a window that is not minimised: a minimised one's
    // rectangle is its icon's.
    BOOL withPlacement;
};

// In the order of saving.
extern const SettingRow SettingsTable[];
extern const int SettingsCount;

int16_t SettingValue(const SettingRow* row, const PositionRecord* position);
// Stores the value brought into the row's range.
void PutSetting(const SettingRow* row, PositionRecord* position, int16_t value);
