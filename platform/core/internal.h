// What the core's own pieces share with each other (not with the program):
// the windows' surfaces, the palette, the /proc readers, the dialogs' look.
// What tests reach into is in test_hooks.h.
#pragma once

#include <string>
#include <vector>

#include "platform/core/backend.h"

namespace plat {

// ---- Windows (user) -----------------------------------------------------
bool isWindow(HWND hwnd);
// The client-area surface of a window; null for an unknown window. Sized
// to the client rectangle (32 x 32 while minimised).
Surface* windowSurface(HWND hwnd);
// Marks that drawing reached the window, so the backend presents it.
void windowSurfaceDrawn(HWND hwnd);

// ---- Palette: the static colours, as 0x00RRGGBB -------------------------
uint32_t paletteColor(int index);
const uint32_t* staticColors();
// A COLORREF (plain RGB or palette index) as a 0x00RRGGBB pixel.
uint32_t colorToPixel(COLORREF color);

// ---- System figures ------------------------------------------------------
// A path under /proc, or under the fixture root a test set.
std::string procPath(const char* relative);

// ---- Reading /proc (proc_files.cpp) ---------------------------------------
// The whole of an open file from its start; false on an error (errno says).
bool readWholeFile(int fd, std::string* text);
// The whole of a /proc file (under procPath); false when it cannot be read.
bool readProcFile(const char* relative, std::string* text);
// The number of a "Key:   123 kB" line of /proc/meminfo, in kB; false when
// the key is absent or its number is malformed.
bool meminfoKb(const std::string& meminfo, const char* key, uint64_t* kb);
// A file holding one decimal number (as /proc/sys/kernel/pid_max does).
bool readProcNumber(const char* relative, uint64_t* value);
// /proc/meminfo, one reading shared by the figures of one tick: it serves
// until the next message retrieval and for at most 50 ms. Null when it
// cannot be read.
const std::string* sharedMeminfo();
// A system limit that only an administrator changes (threads-max,
// pid_max), read again once a minute.
bool readProcLimit(const char* relative, uint64_t* value);
// Message retrievals so far (PeekMessage, GetMessage); a new one ends a
// tick's shared readings.
extern uint64_t g_messageRetrievals;
// Parses the decimal digits at *p, advancing it; false when there are none
// or the number does not fit 64 bits.
bool parseDecimal(const char** p, uint64_t* value);

// ---- Dialog look (ctl3d.cpp) --------------------------------------------
// True when the instance registered and asked for automatic subclassing:
// its dialogs then get the three-dimensional look.
bool ctl3dLookFor(HINSTANCE instance);

}  // namespace plat
