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
#include "settings/settings_table.h"

char IniPath[INI_PATH_SIZE];

// True when IniPath is the per-user file, whose folder may need creating.
static BOOL IniPathIsPerUser;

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
    for (int i = 0; i < SettingsCount; i++) {
        const SettingRow* row = &SettingsTable[i];
        PutSetting(row, position, ReadSetting(row->section, row->key, row->defaultValue));
    }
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

    // A minimised window's rectangle is its icon's: keep the last real one.
    const BOOL minimised = IsIconic(window);
    for (int i = 0; i < SettingsCount; i++) {
        const SettingRow* row = &SettingsTable[i];
        if (!row->withPlacement || !minimised)
            WriteSetting(row->section, row->key, SettingValue(row, position));
    }

    // Said, since nothing else would tell that this run's choices are lost.
    // A folder that could not be made is the reason; the profile's failure
    // is only its consequence.
    if (!WritePrivateProfileString(NULL, NULL, NULL, IniPath)) {
        const int error = folderError != 0 ? folderError : errno;
        fprintf(stderr, "wexa: settings not saved to %s: %s\n", IniPath, strerror(error));
    }
}
