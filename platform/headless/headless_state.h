// The headless backend's own state: the test clock, the screen, the frame,
// the hooks and what it recorded. Shared by its two files.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/core/backend.h"
#include "platform/testing.h"

namespace plat {

struct HeadlessState {
    uint64_t clockMs = 0;
    int screenWidth = 1024;
    int screenHeight = 768;
    FrameExtents frame{4, 4, 23, 4};
    std::vector<ScreenRect> workAreas;  // empty: the whole screen
    std::function<void()> idleHook;
    std::function<void(HWND)> modalHook;
    bool inIdleHook = false;
    std::vector<plat_test::MessageBoxRecord> boxes;
    std::vector<UINT> beeps;
    std::vector<HWND> presentations;  // in order
    std::vector<HWND> openBoxes;      // innermost last
    bool popupChoiceSet = false;
    UINT popupChoice = 0;
    // The next popup or list is held open while this returns true.
    std::function<bool()> popupHold;
    bool popupOpen = false;
    bool popupCancelled = false;  // a message box opened while it was open
    std::map<HWND, plat_test::Presented> presented;
};

HeadlessState& headless();

}  // namespace plat
