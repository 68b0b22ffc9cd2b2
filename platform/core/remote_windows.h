// Windows of the first copy, seen from a second copy: its top-level windows
// in its Z-order with their instance words. The window walk, the instance
// word, IsWindow and SetFocus consult this table for handles the process
// does not own; SetFocus on one asks the first copy to focus it.
#pragma once

#include <functional>
#include <vector>

#include "platform/types.h"

namespace plat {

struct RemoteWindow {
    HWND hwnd = 0;
    HINSTANCE instance = 0;
};

// Highest first. focus carries a SetFocus on one of them to its owner.
void setRemoteWindows(std::vector<RemoteWindow> windows, std::function<bool(HWND)> focus);
const RemoteWindow* findRemoteWindow(HWND hwnd);
HWND firstRemoteWindow();
// The remote window below hwnd; 0 at the end.
HWND nextRemoteWindow(HWND hwnd);
bool focusRemoteWindow(HWND hwnd);
void remoteWindowsReset();

}  // namespace plat
