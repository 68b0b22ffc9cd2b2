// The option dialogs' procedures, opened modeless from the system menu.
#pragma once

#include "platform/types.h"

BOOL CONTROL(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL COLORDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ABOUTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
