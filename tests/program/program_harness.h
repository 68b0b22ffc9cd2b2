// Shared by the program's tests: a clean platform and program state, a
// plain window of a chosen client size, and the main window as start-up
// makes it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "history/history_ring.h"
#include "history/sampler.h"
#include "platform/gdi.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"
#include "shell/shell.h"

namespace harness {

const HINSTANCE kInstance = 1;

// One folder per test program for the settings file; the module is
// WEXA.EXE in it, so the file is WEXA.INI beside it.
inline const std::string& Folder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/wexa-program-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}
inline std::string IniFile() { return Folder() + "/WEXA.INI"; }

inline void WriteIni(const std::string& text) {
    FILE* f = std::fopen(IniFile().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// The platform forgotten, the settings at their defaults and the program's
// own state as at a first start.
inline void StartClean() {
    plat_test::Reset();
    plat_test::SetFrameExtents(0, 0, 0, 0);
    plat_test::SetModulePath(Folder() + "/WEXA.EXE");
    std::remove(IniFile().c_str());

    for (int i = 0; i < SettingsCount; i++)
        PutSetting(&SettingsTable[i], &Position, SettingsTable[i].defaultValue);
    ControlsDialog = 0;

    HistoryHead = 0;
    PeakRate = 1;
    FsrWarned = 0;
    IdleCount = 0;
    PixelsPerUnit = 0.0f;
    AppInstance = 0;
    OptionsPopup = 0;
    // Plenty of resources, so no warning box unless a test asks for one.
    plat_test::SetFreeResources(90, 90, 90);
}

inline LRESULT PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProc(w, m, wp, lp);
}

// A shown top-level window whose client area is width x height (the
// frame is 0 after StartClean).
inline HWND PlainWindow(int width, int height, HINSTANCE instance = 50, HWND parent = 0,
                        DWORD style = WS_OVERLAPPED) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = instance;
    wc.lpszClassName = "PlainPane";
    RegisterClass(&wc);  // a second registration of the same class is harmless here
    HWND w =
        CreateWindow("PlainPane", "pane", style, 0, 0, width, height, parent, 0, instance, nullptr);
    EXPECT_NE(w, 0);
    ShowWindow(w, SW_SHOWNORMAL);
    return w;
}

// The first top-level window of an instance, in Z-order.
inline HWND TopWindowOf(HINSTANCE instance) {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (GetWindowWord(w, GWW_HINSTANCE) == instance) return w;
    return 0;
}

// The main window as start-up leaves it, before the loop runs.
inline HWND StartMainWindow(int showCommand = SW_SHOWNORMAL) {
    EXPECT_TRUE(RegisterMainClass(kInstance));
    EXPECT_EQ(CreateMainWindow(kInstance, showCommand), 1);
    HWND w = TopWindowOf(kInstance);
    EXPECT_NE(w, 0);
    return w;
}

inline std::string Title(HWND w) {
    char text[128] = {};
    GetWindowText(w, text, sizeof text);
    return text;
}

// The palette's values as pixels.
const uint32_t kBlack = 0x000000, kRed = 0xFF0000, kGreen = 0x008000, kWhite = 0xFFFFFF,
               kLightBlue = 0xA6CAF0, kFrameGray = 0x606060;

}  // namespace harness
