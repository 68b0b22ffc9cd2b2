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

// Free global memory in bytes: MemAvailable + SwapFree. 64 bits wide, since
// today's figures do not fit the original 32.
uint64_t GetFreeSpace(UINT flags);
// Number of running tasks (processes); saturates at 65535.
UINT GetNumTasks();
