// The application shell: entry, main loop, main window and its procedure.
#pragma once

#include "platform/types.h"

extern HINSTANCE AppInstance;  // the instance WinMain was given
extern HMENU OptionsPopup;     // "&Options..." once it sits in the system menu

BOOL RegisterMainClass(HINSTANCE instance);
int CreateMainWindow(HINSTANCE instance, int showCommand);

LRESULT MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HMENU InstallOptionsMenu(HWND window);
