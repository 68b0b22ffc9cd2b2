#include "settings/settings_file.h"

#include "platform/kernel.h"

char IniPath[INI_PATH_SIZE];

const char* BuildIniPath(const char*) { return IniPath; }
void LoadSettings(PositionRecord*) {}
void SaveSettings(HWND, PositionRecord*) {}
