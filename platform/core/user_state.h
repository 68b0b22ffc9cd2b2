// State shared by the windowing core's own files (and the headless
// backend's test controls), not by the other pieces of the platform.
#pragma once

#include <csignal>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/internal.h"
#include "platform/user.h"

namespace plat {

// Set by the entry's SIGTERM/SIGHUP handler (requestEndSession); the loop
// ends the session when it sees it, since a handler may do nothing else.
extern volatile std::sig_atomic_t g_endSessionRequested;

struct WindowClassRec {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = 0;
    std::string menuName;  // "" when the class has none
};

struct Window {
    HWND hwnd = 0;
    std::string className;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    HINSTANCE instance = 0;
    HWND parent = 0;  // children only
    HWND owner = 0;   // top-level windows only
    UINT id = 0;      // children: the id given in place of a menu
    std::string text;
    // The client area while not minimised: screen coordinates for a
    // top-level window, the parent's client coordinates for a child.
    RECT client{};
    bool visible = false;
    bool minimized = false;
    bool shownOnce = false;
    bool topmost = false;
    bool destroying = false;
    int disabled = 0;  // modal boxes open on it
    HMENU menu = 0;
    HMENU systemMenu = 0;
    MINMAXINFO limits{};
    Surface surface;
    bool surfaceDirty = false;
    int activations = 0;
    std::vector<HWND> children;  // highest first

    // Message boxes
    bool isMessageBox = false;
    std::string boxText;
    UINT boxType = 0;
    bool boxAnswered = false;
    int boxResult = 0;
};

struct MenuItem {
    UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED
    UINT id = 0;
    HMENU popup = 0;
    std::string text;
};

struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    UINT period = 0;
    uint64_t due = 0;
};

// A key message's lParam carries the Shift state it was pressed with in
// bit 25 (unused by the platform's own key data), so a Shift release queued
// before the key is handled cannot change what the key meant.
constexpr LPARAM kKeyShiftBit = 0x02000000;
inline bool keyWithShift(LPARAM lParam) { return (lParam & kKeyShiftBit) != 0; }

struct UserState {
    std::map<HWND, Window> windows;
    // The windows that need painting, kept apart so that finding one costs
    // the same however many windows are open.
    std::set<HWND> invalidWindows;
    std::vector<HWND> zorder;  // top-level windows, highest first
    std::vector<WindowClassRec> classes;
    std::map<HMENU, Menu> menus;
    HANDLE nextHandle = 0;
    HWND focus = 0;
    HWND active = 0;

    std::deque<MSG> posted;
    bool anySurfaceDrawn = false;  // spares the loop a walk of the windows
    bool quitPending = false;
    int quitCode = 0;

    std::vector<Timer> timers;
    int timerLimit = 16;
    UINT nextThreadTimerId = 1;
};

UserState& user();

// The desktop window's handle: never a real window.
constexpr HWND kDesktopWindow = 0x0010;

// A fresh handle for a window or a menu: never 0, never one of the special
// insert-after values, never one that is live.
HANDLE newUserHandle();

Window* findWindow(HWND hwnd);
HWND topLevelOf(HWND hwnd);
// hwnd is ancestor or lies somewhere below it.
bool isDescendantOf(HWND hwnd, HWND ancestor);
// Whether a window needs painting; setting it keeps invalidWindows.
void setInvalid(Window& w, bool invalid);
bool isInvalid(const Window& w);
// Visible and so are all its parents.
bool reallyVisible(const Window& w);
// Client and window rectangles in screen coordinates, as they are now
// (the icon's while minimised).
RECT clientScreenRect(const Window& w);
RECT windowScreenRect(const Window& w);
FrameExtents frameOf(const Window& w);
RECT iconRect();
// Moves each top-level window that no work area shows enough of onto the
// nearest one, as creating it would place it (monitor_placement.h).
void keepWindowsOnWorkAreas();

// Activation: counts it, raises the window (with what it owns) and gives
// it the focus.
void activateWindow(HWND hwnd);
// Moves hwnd to the top of its band; owned windows stay above their owner.
void raiseWindow(HWND hwnd);
void restack();

// Asks the window for its tracking limits, starting from the defaults;
// tells the backend when they differ from what it knew.
void queryTrackingLimits(HWND hwnd, bool tellBackend);
// Sets the normal client rectangle (screen or parent coordinates) and
// sends WM_MOVE/WM_SIZE for what changed; the surface follows.
void placeClient(HWND hwnd, const RECT& client, bool invalidate);
// Minimises or restores, sending WM_SIZE; tellBackend false when the
// window manager did it already.
void setMinimized(HWND hwnd, bool minimized, bool tellBackend);

void setFocusWindow(HWND hwnd, bool tellBackend);

// The next message the queue would give (posted, then the quit message,
// then paint, then a due timer); with remove it is taken. No hooks, no
// backend calls, never blocks.
bool nextMessage(MSG* msg, HWND filter, UINT first, UINT last, bool remove);
// Presents the surfaces drawn since the last call.
void flushSurfaces();
void purgePosted(HWND hwnd);

// Timers
void killWindowTimers(HWND hwnd);
// The due timer with the earliest time, or null.
Timer* dueTimer(uint64_t now, HWND filter);
int msUntilNextTimer(uint64_t now);  // -1 when no timer runs

// Menus
HMENU loadMenuResource(const char* name);
void destroyMenuTree(HMENU menu);
void openSystemMenu(HWND hwnd, int screenX, int screenY);

// Message boxes: ends the box's loop with result.
void answerMessageBox(HWND box, int result);

void pointersReset();

}  // namespace plat
