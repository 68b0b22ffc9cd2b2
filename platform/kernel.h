// The kernel library: module path, private profile files, memory and
// task figures.
#pragma once

#include "platform/types.h"

HMODULE GetModuleHandle(const char* moduleName);
// Copies the program file's full path; returns the number of characters
// stored (without the terminator), 0 when the path cannot be had.
int GetModuleFileName(HMODULE module, char* buffer, int size);
// Whether the module's file lies where the program is installed: the bin
// folder of the install prefix it was built for, or of its Debian package.
BOOL IsModuleInstalled(HMODULE module);

// Private profile files (INI format).
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                          const char* fileName);
// Section, key and value all null flushes the cached writes of fileName to
// disk; FALSE when they cannot be written, with errno saying why.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);
// Reads of fileName from BeginProfileReads() to EndProfileReads() share one
// reading of the file, taken here, with the writes owed seen on top, as a
// load of many keys wants; after a flush of the file the next read takes a
// new one. FALSE, with errno saying why, when the file is there but cannot
// be read (a mode 000 file, a folder, a FIFO, a device): its reads give
// their defaults.
BOOL BeginProfileReads(const char* fileName);
void EndProfileReads(const char* fileName);

// Where a profile file may be kept. The user's configuration folder:
// $XDG_CONFIG_HOME when absolute, else $HOME/.config, else the password
// database's home/.config; as root, a folder root does not own is passed
// over (under `sudo -E` it is the user's). The number of characters stored,
// 0 when it does not fit.
int GetUserConfigFolder(char* buffer, int size);
// Whether fileName's folder may be written into and fileName, if it is
// there, is a plain file a save can replace.
BOOL IsProfileReplaceable(const char* fileName);
// Makes the folders above fileName, each private to the user. 0, or the
// errno of the first failure on the way, the cause of the later ones.
int MakeProfileFolders(const char* fileName);

// Free global memory in bytes: MemAvailable + SwapFree. 64 bits wide, since
// today's figures do not fit the original 32.
uint64_t GetFreeSpace(UINT flags);
// Number of running tasks (processes); saturates at 65535.
UINT GetNumTasks();
