// The option dialogs' procedures, opened modeless from the system menu.
#pragma once

#include "platform/types.h"

BOOL CONTROL(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL COLORDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ABOUTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The Colours dialog's helpers, and the handles of the latest Colours
// dialog's background bar, foreground bar and preview (never cleared).
void RefreshColorControls();
void DrawColorPreview(HWND control);
extern HWND ColorRearBar;
extern HWND ColorFrontBar;
extern HWND ColorPreview;
