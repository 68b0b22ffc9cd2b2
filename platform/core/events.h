// What a backend reports to the core. Each call updates the core's state
// and queues or sends the messages the program sees.
#pragma once

#include "platform/core/backend.h"

namespace plat {

// The user moved or sized the window through the window manager: rect is
// the whole window in screen coordinates. Sizes are held to the window's
// tracking limits (from WM_GETMINMAXINFO); WM_MOVE and WM_SIZE follow.
void coreUserPlacedWindow(HWND hwnd, const RECT& windowRect);
// The window manager gave the window a frame other than before (the frame
// the backend now reports): the whole window keeps its place and size, and
// the client area moves and shrinks or grows inside it; a dialog keeps its
// client size and the frame grows around it. While minimised this is the
// placement it is restored to. clientNow, where the backend knows it, is
// the client area as the window manager has it at this moment: one that it
// has moved or sized since (a report still on its way) keeps that
// placement, with the new frame around it.
void coreFrameChanged(HWND hwnd, const FrameExtents& before, const RECT* clientNow = nullptr);
// The monitors or their work areas changed (a screen made smaller, a
// monitor unplugged, a panel added): each top-level window that is left
// where its title bar cannot be reached moves onto the nearest work area.
void coreWorkAreasChanged();
// The window manager minimised (true) or restored (false) the window.
void coreUserMinimized(HWND hwnd, bool minimized);
// The window manager's close button: WM_SYSCOMMAND SC_CLOSE is posted.
void coreCloseRequested(HWND hwnd);
// Mouse and keys in the client area (client coordinates) or on a control.
void coreMouse(HWND hwnd, UINT message, int x, int y);
void coreKey(HWND hwnd, UINT message, WORD virtualKey, bool shift);
// The window manager gave the keyboard focus to hwnd (0: to another program).
void coreFocusChanged(HWND hwnd);
// The session ends (signal or display gone): WM_ENDSESSION reaches every
// top-level window from the main loop, then the process exits with 0.
void coreEndSession();
// The user answered a message box.
void coreMessageBoxDismissed(HWND box, int result);
// Controls: a list entry chosen, a button pressed, a scroll request.
void coreComboSelected(HWND combo, int index);
void coreButtonClicked(HWND button);
void coreScrollRequest(HWND scrollBar, int code, int thumbPosition);
// The mouse went down on a control: a button, list or scroll bar takes the
// keyboard focus, as each of the three calls above gives it too.
void coreControlPressed(HWND control);

// Read access for backends.
const Surface* coreWindowSurface(HWND hwnd);  // client area pixels, null if none
// What drawing changed on the window's surface since the last call; the
// backend takes it when it presents the surface.
struct SurfaceChanges {
    bool changed = false;
    bool exact = false;  // else: assume all of it changed
    PictureChanges changes;
};
SurfaceChanges coreTakeSurfaceChanges(HWND hwnd);
// What a backend shows of a window. Both rectangles are in screen
// coordinates (the icon's while minimised); for an unknown window known is
// false and the rest as here.
struct WindowInfo {
    bool known = false;
    RECT windowRect{};
    RECT clientRect{};
    std::string text;
    ShowState state = ShowState::Hidden;
};
WindowInfo coreWindowInfo(HWND hwnd);
// The show state alone (Hidden for an unknown window): what a tick's
// presentation asks, without copying the rest.
ShowState coreShowState(HWND hwnd);
// A message box's text and MB_ type; its caption is the window text.
// False when box is not an open message box.
bool coreMessageBoxInfo(HWND box, std::string* text, UINT* type);
std::string coreWindowClass(HWND hwnd);
HWND coreWindowOwner(HWND hwnd);
// The window's WS_ style bits (0 for an unknown window), so a backend can
// offer only the frame operations the window has.
DWORD coreWindowStyle(HWND hwnd);

}  // namespace plat
