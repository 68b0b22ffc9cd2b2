// The settings file: read once at start-up, written at close and at the end
// of the session. It lies beside the program when that folder can be
// written, else in the user's configuration folder.
#include "settings/settings_file.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel.h"
#include "platform/user.h"

char IniPath[INI_PATH_SIZE];

// True when IniPath is the per-user file, whose folder may need creating.
static BOOL IniPathIsPerUser;

#define SECTION_CONTROLS "Controls"
#define SECTION_COLORS "Colors"
#define SECTION_POSITION "Position"

// The longest interval whose millisecond period fits the 16-bit timer.
#define MAX_SAMPLE_INTERVAL 65

// $XDG_CONFIG_HOME/wexa/wexa.INI, or ~/.config/wexa/wexa.INI.
static void BuildPerUserPath() {
    int written;
    const char* config = getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and is to be ignored.
    if (config && config[0] == '/') {
        written = snprintf(IniPath, sizeof IniPath, "%s/wexa/wexa.INI", config);
    } else {
        const char* home = getenv("HOME");
        if (!home || home[0] != '/') {
            const struct passwd* user = getpwuid(getuid());
            home = user ? user->pw_dir : "";
        }
        written = snprintf(IniPath, sizeof IniPath, "%s/.config/wexa/wexa.INI", home);
    }
    if (written < 0 || written >= (int)sizeof IniPath) IniPath[0] = '\0';
    IniPathIsPerUser = TRUE;
}

// The program's folder is usable when it is a folder we may write into.
static BOOL FolderIsWritable(const char* path) {
    char folder[INI_PATH_SIZE];
    const char* slash = strrchr(path, '/');
    if (!slash) return FALSE;
    size_t length = (size_t)(slash - path);
    if (length == 0) length = 1;   // the root folder
    memcpy(folder, path, length);
    folder[length] = '\0';
    struct stat info;
    if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode)) return FALSE;
    if (access(folder, W_OK | X_OK) != 0) return FALSE;
    // A settings file that exists but is no plain file cannot be replaced.
    if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) return FALSE;
    return TRUE;
}

const char* BuildIniPath(const char* moduleName) {
    IniPathIsPerUser = FALSE;
    const HMODULE module = GetModuleHandle(moduleName);
    const int count = GetModuleFileName(module, IniPath, (int)sizeof IniPath);
    // Room for ".INI" is needed; a path that filled the buffer was cut short.
    if (count <= 0 || count + 4 >= (int)sizeof IniPath || IniPath[0] != '/') {
        BuildPerUserPath();
        return IniPath;
    }
    const char* slash = strrchr(IniPath, '/');
    const char* name = slash + 1;
    const size_t nameLength = strlen(name);
    size_t end = (size_t)count;
    // "WEXA.EXE" becomes "WEXA.INI"; "wexa" becomes "wexa.INI".
    if (nameLength > 4 && name[nameLength - 4] == '.' && !strchr(name + nameLength - 3, '.'))
        end -= 4;
    memcpy(IniPath + end, ".INI", 5);
    if (!FolderIsWritable(IniPath)) BuildPerUserPath();
    return IniPath;
}

static int16_t ReadSetting(const char* section, const char* key, int16_t defaultValue) {
    return (int16_t)GetPrivateProfileInt(section, key, defaultValue, IniPath);
}

void LoadSettings(PositionRecord* position) {
    BuildIniPath("WEXA.EXE");
    SetSampleSize(ReadSetting(SECTION_CONTROLS, "SampleSize", 60));

    // Out of 1..65 the 16-bit millisecond period would wrap or be zero.
    int16_t interval = ReadSetting(SECTION_CONTROLS, "SampleInterval", 1);
    if (interval < 1) interval = 1;
    if (interval > MAX_SAMPLE_INTERVAL) interval = MAX_SAMPLE_INTERVAL;
    SetSampleInterval(interval, 0);

    SetColorIndex(COLOR_FRONT, ReadSetting(SECTION_COLORS, "FrontColor", 0));
    SetColorIndex(COLOR_REAR, ReadSetting(SECTION_COLORS, "RearColor", 9));
    SetGraphSelect(ReadSetting(SECTION_CONTROLS, "GraphSelect", 0));
    SetCaptionSelect(ReadSetting(SECTION_CONTROLS, "CaptionSelect", 0));
    SetFSRLowWarn(ReadSetting(SECTION_CONTROLS, "FSRLowWarn", 15));
    SetGraphType(ReadSetting(SECTION_CONTROLS, "GraphType", 0));
    position->Horizontal = ReadSetting(SECTION_POSITION, "Horizontal", 0);
    position->Vertical = ReadSetting(SECTION_POSITION, "Vertical", 0);
    position->Height = ReadSetting(SECTION_POSITION, "Height", 75);
    position->Width = ReadSetting(SECTION_POSITION, "Width", 150);
    position->StayOnTop = ReadSetting(SECTION_CONTROLS, "StayOnTop", 0);
}

static void WriteSetting(const char* section, const char* key, int16_t value) {
    char text[8];
    snprintf(text, sizeof text, "%d", (int)value);
    WritePrivateProfileString(section, key, text, IniPath);
}

// Creates the per-user folder and its parents, private to the user.
static void MakeParentFolders() {
    char folder[INI_PATH_SIZE];
    memcpy(folder, IniPath, sizeof folder);
    char* slash = strrchr(folder, '/');
    if (!slash || slash == folder) return;
    *slash = '\0';
    for (char* p = folder + 1; *p; ++p) {
        if (*p != '/') continue;
        *p = '\0';
        mkdir(folder, 0700);
        *p = '/';
    }
    mkdir(folder, 0700);
}

void SaveSettings(HWND window, PositionRecord* position) {
    // Normally decided at start-up; only a save without a load derives it here.
    if (IniPath[0] == '\0') BuildIniPath("WEXA.EXE");
    if (IniPathIsPerUser) MakeParentFolders();

    WriteSetting(SECTION_CONTROLS, "SampleInterval", GetSampleInterval());
    WriteSetting(SECTION_COLORS, "FrontColor", GetColorIndex(COLOR_FRONT));
    WriteSetting(SECTION_COLORS, "RearColor", GetColorIndex(COLOR_REAR));
    WriteSetting(SECTION_CONTROLS, "GraphSelect", GetGraphSelect());
    WriteSetting(SECTION_CONTROLS, "CaptionSelect", GetCaptionSelect());
    WriteSetting(SECTION_CONTROLS, "FSRLowWarn", GetFSRLowWarn());
    WriteSetting(SECTION_CONTROLS, "GraphType", GetGraphType());
    WriteSetting(SECTION_CONTROLS, "StayOnTop", position->StayOnTop);

    // A minimised window's rectangle is its icon's: keep the last real one.
    if (!IsIconic(window)) {
        WriteSetting(SECTION_POSITION, "Horizontal", position->Horizontal);
        WriteSetting(SECTION_POSITION, "Vertical", position->Vertical);
        WriteSetting(SECTION_POSITION, "Height", position->Height);
        WriteSetting(SECTION_POSITION, "Width", position->Width);
        WriteSetting(SECTION_CONTROLS, "SampleSize", GetSampleSize());
    }

    // Write failures are not reported: there is no one to tell at close.
    WritePrivateProfileString(NULL, NULL, NULL, IniPath);
}
