// The settings file: read once at start-up, written at close and at the end
// of the session. It lies beside the program when that folder can be
// written and the program is not an installed one, else in the user's
// configuration folder. What cannot be read or saved is said on stderr.
#include "settings/settings_file.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel.h"
#include "platform/user.h"
#include "settings/settings_table.h"

char IniPath[INI_PATH_SIZE];

// True when IniPath is the per-user file, whose folder may need creating.
static BOOL IniPathIsPerUser;

// Root's settings stay in root's own folders: under `sudo -E` HOME is
// still the user's, and root's files there (in folders made 0700) would
// lock the user's own gauge out of its settings.
static BOOL MayHoldOurSettings(const char* folder) {
    struct stat info;
    if (geteuid() != 0 || stat(folder, &info) != 0) return TRUE;
    return info.st_uid == 0;
}

// $XDG_CONFIG_HOME/wexa/wexa.INI, or ~/.config/wexa/wexa.INI.
static void BuildPerUserPath() {
    int written;
    const char* config = getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and is to be ignored.
    if (config && config[0] == '/' && MayHoldOurSettings(config)) {
        written = snprintf(IniPath, sizeof IniPath, "%s/wexa/wexa.INI", config);
    } else {
        const char* home = getenv("HOME");
        if (!home || home[0] != '/' || !MayHoldOurSettings(home)) {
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
    // An installed program keeps nothing beside itself, even where it could
    // (as root, or in a prefix of the user's own).
    if (IsModuleInstalled(module) || !FolderIsWritable(IniPath)) BuildPerUserPath();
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

// Creates the per-user folder and its parents, private to the user.
// Returns 0, or why the folder cannot be had: the first failure on the way,
// which is the cause of the later ones.
static int MakeParentFolders() {
    char folder[INI_PATH_SIZE];
    memcpy(folder, IniPath, sizeof folder);
    char* slash = strrchr(folder, '/');
    if (!slash || slash == folder) return 0;
    *slash = '\0';
    int error = 0;
    for (char* p = folder + 1;; ++p) {
        if (*p != '/' && *p != '\0') continue;
        const char end = *p;
        *p = '\0';
        if (mkdir(folder, 0700) != 0 && errno != EEXIST && error == 0) error = errno;
        *p = end;
        if (end == '\0') break;
    }
    struct stat info;
    if (stat(folder, &info) == 0 && S_ISDIR(info.st_mode)) return 0;
    return error != 0 ? error : ENOTDIR;
}

void SaveSettings(HWND window, PositionRecord* position) {
    // Normally decided at start-up; only a save without a load derives it here.
    if (IniPath[0] == '\0') BuildIniPath("WEXA.EXE");
    // Only a home path too long for any file leaves no path at all.
    if (IniPath[0] == '\0') {
        fprintf(stderr, "wexa: settings not saved: %s\n", strerror(ENAMETOOLONG));
        return;
    }
    const int folderError = IniPathIsPerUser ? MakeParentFolders() : 0;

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
