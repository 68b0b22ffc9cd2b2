// The settings file: where it lives, and reading and writing every setting
// and the window placement through the private profile calls.
#pragma once

#include "platform/types.h"
#include "settings/settings_store.h"

// The file's path for the whole run, decided by LoadSettings. PATH_MAX
// bytes (4096 on Linux), since today's paths outgrow the original 256.
#define INI_PATH_SIZE 4096
extern char IniPath[INI_PATH_SIZE];

// The program's own file name with ".INI" for its extension, in IniPath;
// the per-user file when the program is installed, when that folder cannot
// be written or when the path query fails. Returns IniPath.
const char* BuildIniPath(const char* moduleName);

// Reads every setting (defaults where absent) and the window placement;
// a file that is there but cannot be read is said on stderr.
void LoadSettings(PositionRecord* position);
// Writes every setting back and flushes the file; the placement and the
// sample size are left as they were while the window is minimised. A save
// that fails is said on stderr, with the file and the reason.
void SaveSettings(HWND window, PositionRecord* position);
