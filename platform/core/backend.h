// The seam between the platform's core, which owns every observable state
// (windows, queue, timers, menus, controls, surfaces), and a backend that
// presents that state and feeds input back. The headless backend is for
// tests; platform/desktop/ puts the same state on an X display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

// 32-bit 0x00RRGGBB pixels, row-major, width * height of them.
struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    void resize(int w, int h, uint32_t fill = 0);
};

// Pixels the window manager's frame adds around the client area.
struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

enum class ShowState { Hidden, Normal, Minimized };

class Backend {
public:
    virtual ~Backend() = default;

    // Connects to the display. False, with one line in *error, when it cannot.
    virtual bool open(std::string* error) = 0;
    virtual void close() = 0;

    // Milliseconds of a monotonic clock.
    virtual uint64_t nowMs() = 0;
    // Turns pending input into core events (see "Events" below). Never
    // blocks; called on every empty PeekMessage, so it must be cheap.
    virtual void poll() = 0;
    // Blocks for at most timeoutMs (-1: no limit) or until input, a signal
    // or a later copy arrives; modal loops only.
    virtual void wait(int timeoutMs) = 0;
    // Lets other ready tasks run, once per empty PeekMessage.
    virtual void yield() = 0;

    virtual void screenSize(int* width, int* height) = 0;
    virtual FrameExtents frameExtents(HWND hwnd) = 0;

    // Top-level windows (no WS_CHILD): the backend mirrors them.
    virtual void windowCreated(HWND hwnd) = 0;
    virtual void windowDestroyed(HWND hwnd) = 0;
    virtual void windowShowStateChanged(HWND hwnd, ShowState state) = 0;
    virtual void windowRectChanged(HWND hwnd) = 0;   // moved or sized by the program
    virtual void windowTextChanged(HWND hwnd) = 0;
    virtual void windowTopmostChanged(HWND hwnd, bool topmost) = 0;
    virtual void windowSizeLimitsChanged(HWND hwnd, int minW, int minH, int maxW, int maxH) = 0;
    // The window's surface (client area) changed: present it.
    virtual void windowSurfaceChanged(HWND hwnd) = 0;
    // A control's state changed (text, check, selection, scroll position).
    virtual void controlChanged(HWND control) = 0;
    virtual void setFocus(HWND hwnd) = 0;
    // F4 or Alt+Down on a drop-down list: show its list (the user's choice
    // from it comes back as coreComboSelected). Nothing to show headless.
    virtual void dropComboList(HWND) {}

    // The system commands the window manager carries out.
    virtual void beginMove(HWND hwnd) = 0;
    virtual void beginSize(HWND hwnd) = 0;

    // Shows menu as a popup at screen (x, y), modal; returns the chosen
    // command id, 0 when dismissed. Its loop serves the core meanwhile, as
    // a dropped list's does (serveCore).
    virtual UINT trackPopupMenu(HMENU menu, HWND owner, int x, int y) = 0;

    // A message box window (its text, caption and icon type are in the core).
    virtual void messageBoxOpened(HWND box) = 0;
    virtual void messageBoxClosed(HWND box) = 0;

    virtual void beep(UINT type) = 0;

    // The dialog font's (8-point sans-serif) average character width and
    // height in pixels, from which dialog units are reckoned. The default
    // is the headless backend's fixed font.
    virtual void dialogFontMetrics(int* averageWidth, int* height) {
        *averageWidth = 6;
        *height = 13;
    }
};

// The backend linked into this program.
Backend& backend();

}  // namespace plat
