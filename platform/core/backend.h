// The seam between the platform's core, which owns every observable state
// (windows, queue, timers, menus, controls, surfaces), and a backend that
// presents that state and feeds input back. The headless backend is for
// tests; platform/desktop/ puts the same state on an X display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/monitor_placement.h"
#include "platform/core/picture_changes.h"
#include "platform/types.h"

namespace plat {

// Pixels, row-major, width * height of them. While every colour drawn on
// it is in its colour table, a surface holds a byte per pixel naming an
// entry of the table (the 20 static colours, then others as they come):
// a quarter of the bytes to fill, draw, copy and compare. Otherwise it
// holds 32-bit 0x00RRGGBB words.
struct Surface {
    int width = 0;
    int height = 0;
    bool indexed = false;
    std::vector<uint8_t> indices;  // while indexed
    std::vector<uint32_t> colors;  // while indexed: what each index shows
    std::vector<uint32_t> pixels;  // otherwise

    // What drawing changed since the backend last took the picture; not
    // exact when it cannot tell (the backend then sends it all).
    bool changed = false;
    bool changesExact = false;
    PictureChanges changes;
    // Rows outside [solidTop, solidBottom) all hold index solidIndex, as
    // the last whole copy of a lazily filled picture left them, so the
    // next such copy need not read them; any other change forgets it.
    bool solidKnown = false;
    uint8_t solidIndex = 0;
    int solidTop = 0, solidBottom = 0;

    // A fresh surface, every pixel fill; indexed when fill is a static colour.
    void resize(int w, int h, uint32_t fill = 0);
    // The pixel as 0x00RRGGBB.
    uint32_t at(int x, int y) const {
        const size_t i =
            static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        return indexed ? colors[indices[i]] : pixels[i];
    }
    // Leaves the indexed form, for code that writes words.
    uint32_t* words();
    // Sets one pixel, keeping the indexed form while the colour has an index.
    void put(int x, int y, uint32_t color) {
        const size_t i =
            static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        solidKnown = false;
        const int index = indexOf(color);
        if (index >= 0) indices[i] = static_cast<uint8_t>(index);
        else words()[i] = color;
    }
    // Every pixel that colour, indexed again where it can be.
    void fillAll(uint32_t color);
    // The table's index of a colour, added if new; -1 when not indexed or
    // the table is full.
    int indexOf(uint32_t color) {
        // Drawing asks for one colour many times in a row.
        if (indexed && (color & 0x00FFFFFFu) == lastColor_ && lastIndex_ >= 0) return lastIndex_;
        return findIndex(color);
    }
    // Indexed, with the 20 static colours in the table.
    void useStaticColors();
    // Notes a change that was not worked out exactly.
    void noteChanged() {
        changed = true;
        changesExact = false;
        solidKnown = false;
    }

private:
    int findIndex(uint32_t color);
    uint32_t lastColor_ = 0xFFFFFFFFu;  // indexOf's last answer
    int lastIndex_ = -1;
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
    // Takes in all the display has sent until now, before the session
    // ends: the window manager's word of a move just made is saved too.
    virtual void catchUp() {}
    // Blocks for at most timeoutMs (-1: no limit) or until input, a signal
    // or a later copy arrives; modal loops only.
    virtual void wait(int timeoutMs) = 0;
    // Lets other ready tasks run, once per empty PeekMessage.
    virtual void yield() = 0;

    virtual void screenSize(int* width, int* height) = 0;
    virtual FrameExtents frameExtents(HWND hwnd) = 0;
    // Each monitor's work area (the monitor less the panels the desktop
    // keeps on it); by default the whole screen, as one monitor.
    virtual std::vector<ScreenRect> workAreas() {
        int width = 0, height = 0;
        screenSize(&width, &height);
        return {ScreenRect{0, 0, width, height}};
    }

    // Top-level windows (no WS_CHILD): the backend mirrors them.
    virtual void windowCreated(HWND hwnd) = 0;
    virtual void windowDestroyed(HWND hwnd) = 0;
    virtual void windowShowStateChanged(HWND hwnd, ShowState state) = 0;
    virtual void windowRectChanged(HWND hwnd) = 0;  // moved or sized by the program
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
