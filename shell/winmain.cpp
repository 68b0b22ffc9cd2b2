// The entry and the main loop. The loop never waits: its pass rate is the
// program's only measure of idle time.
#include "history/history_ring.h"
#include "history/sampler.h"
#include "platform/ctl3d.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"
#include "settings/settings_store.h"
#include "shell/shell.h"

HINSTANCE AppInstance = 0;
HMENU OptionsPopup = 0;

BOOL RegisterMainClass(HINSTANCE instance) {
    WNDCLASS wc;
    wc.style = 0;
    wc.lpfnWndProc = MAINWNDPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = 0;  // minimised, the window paints its own picture
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszMenuName = "Options";
    wc.lpszClassName = "WEXAWClass";
    return RegisterClass(&wc);
}

int CreateMainWindow(HINSTANCE instance, int showCommand) {
    AppInstance = instance;
    LoadSettings(&Position);

    HWND window =
        CreateWindow("WEXAWClass", "Sindravel",
                     WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, Position.Horizontal,
                     Position.Vertical, Position.Width, Position.Height, 0, 0, instance, nullptr);
    if (!window) return 0;

    OptionsPopup = InstallOptionsMenu(window);
    if (!OptionsPopup) return 0;

    ResetHistory();

    if (Position.StayOnTop == 0) {
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        CheckMenuItem(OptionsPopup, IDM_STAYONTOP, MF_BYCOMMAND | MF_UNCHECKED);
    } else {
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        CheckMenuItem(OptionsPopup, IDM_STAYONTOP, MF_BYCOMMAND | MF_CHECKED);
    }

    // The period is a 16-bit millisecond count.
    const UINT period = static_cast<UINT>(GetSampleInterval() * 1000);
    if (!SetTimer(window, SAMPLE_TIMER, period, nullptr))
        MessageBox(window, "No Free Timers.", "WEXA", MB_ICONHAND | MB_OK);

    // The first size message rescales the fresh history before the sample.
    ShowWindow(window, showCommand);
    TakeSample(window);
    return 1;
}

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, const char*, int showCommand) {
    if (previousInstance) {
        // The first copy's highest window: an open option dialog, else its
        // main window.
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
            if (GetWindowWord(w, GWW_HINSTANCE) == previousInstance) {
                SetFocus(w);
                return 0;
            }
        }
        return 0;
    }

    if (!RegisterMainClass(instance)) return 0;
    if (!CreateMainWindow(instance, showCommand)) return 0;

    // After the main window, so that only the option dialogs get the look.
    Ctl3dRegister(instance);
    Ctl3dAutoSubclass(instance);

    MSG msg;
    for (;;) {
        CountIdlePass();
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return msg.wParam;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}
