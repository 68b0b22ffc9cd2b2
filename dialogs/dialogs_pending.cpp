// Placeholders until the option dialogs come in their own task.
#include "dialogs/dialogs.h"

BOOL CONTROL(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
BOOL COLORDLGPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
BOOL ABOUTDLGPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
