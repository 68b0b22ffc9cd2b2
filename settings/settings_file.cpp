// The settings file: read once at start-up, written at close and at the end
// of the session. It lies beside the program when that folder can be
// written and the program is not an installed one, else in the user's
// configuration folder. What cannot be read or saved is said on stderr.
#include "settings/settings_file.h"

#include <cerrno>
#include <cstdio>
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
    char config[INI_PATH_SIZE];
    const int written = GetUserConfigFolder(config, sizeof config)
                            ? snprintf(IniPath, sizeof IniPath, "%s/wexa/wexa.INI", config)
                            : -1;
    if (written < 0 || written >= (int)sizeof IniPath) IniPath[0] = '\0';
    IniPathIsPerUser = TRUE;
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
    // An installed program keeps nothing beside itself, even where it could
    // (as root, or in a prefix of the user's own).
    if (IsModuleInstalled(module) || !IsProfileReplaceable(IniPath)) BuildPerUserPath();
    return IniPath;
}

// A file that is there but cannot be read leaves the defaults in use (and
// the save will not replace it): said once, at start-up. A path with no
// file on it (or no folder) is the first run's.
static void SayIfUnreadable(int error) {
    if (error != ENOENT && error != ENOTDIR)
        fprintf(stderr, "wexa: settings not read from %s: %s\n", IniPath, strerror(error));
}

static int16_t ReadSetting(const char* section, const char* key, int16_t defaultValue) {
    return (int16_t)GetPrivateProfileInt(section, key, defaultValue, IniPath);
}

void LoadSettings(PositionRecord* position) {
    BuildIniPath("WEXA.EXE");
    // One reading of the file serves every key: a big file is read once.
    if (!BeginProfileReads(IniPath)) SayIfUnreadable(errno);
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
    EndProfileReads(IniPath);
}

static void WriteSetting(const char* section, const char* key, int16_t value) {
    char text[8];
    snprintf(text, sizeof text, "%d", (int)value);
    WritePrivateProfileString(section, key, text, IniPath);
}

void SaveSettings(HWND window, PositionRecord* position) {
    // Normally decided at start-up; only a save without a load derives it here.
    if (IniPath[0] == '\0') BuildIniPath("WEXA.EXE");
    // Only a home path too long for any file leaves no path at all.
    if (IniPath[0] == '\0') {
        fprintf(stderr, "wexa: settings not saved: %s\n", strerror(ENAMETOOLONG));
        return;
    }
    const int folderError = IniPathIsPerUser ? MakeProfileFolders(IniPath) : 0;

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

    // Said, since nothing else would tell that this run's choices are lost.
    // A folder that could not be made is the reason; the profile's failure
    // is only its consequence.
    if (!WritePrivateProfileString(NULL, NULL, NULL, IniPath)) {
        const int error = folderError != 0 ? folderError : errno;
        fprintf(stderr, "wexa: settings not saved to %s: %s\n", IniPath, strerror(error));
    }
}
