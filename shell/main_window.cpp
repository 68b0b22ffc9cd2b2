// The main window's procedure and the options popup it serves from the
// system menu.
#include "dialogs/dialogs.h"
#include "display/graph_painter.h"
#include "history/history_ring.h"
#include "history/sampler.h"
#include "platform/ctl3d.h"
#include "platform/user.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"
#include "settings/settings_store.h"
#include "shell/shell.h"

// Starts as 15 spaces: the most that will be read of the popup's text.
static char OptionsText[16] = "               ";

HMENU InstallOptionsMenu(HWND window) {
    HMENU menuBar = GetMenu(window);
    HMENU popup = GetSubMenu(menuBar, 0);
    GetMenuString(menuBar, 0, OptionsText, sizeof OptionsText - 1, MF_BYPOSITION);
    if (!AppendMenu(GetSystemMenu(window, FALSE), MF_POPUP, popup, OptionsText)) return 0;
    // Detaches the popup without destroying it.
    if (!RemoveMenu(menuBar, 0, MF_BYPOSITION)) return 0;
    DrawMenuBar(window);
    return popup;
}

static void RecordPlacement(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    Position.Horizontal = r.left;
    Position.Vertical = r.top;
    Position.Width = static_cast<int16_t>(r.right - r.left);
    Position.Height = static_cast<int16_t>(r.bottom - r.top);
}

static void ToggleStayOnTop(HWND window) {
    if (Position.StayOnTop) {
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        CheckMenuItem(OptionsPopup, IDM_STAYONTOP, MF_BYCOMMAND | MF_UNCHECKED);
        Position.StayOnTop = 0;
    } else {
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        CheckMenuItem(OptionsPopup, IDM_STAYONTOP, MF_BYCOMMAND | MF_CHECKED);
        Position.StayOnTop = 1;
    }
}

static LRESULT SystemCommand(HWND window, WPARAM wParam, LPARAM lParam) {
    // The platform keeps the low four bits of a system command.
    switch (wParam & 0xFFF0) {
    case IDM_CONTROLS: CreateDialog(AppInstance, "Control", window, CONTROL); return 0;
    case IDM_COLORS: CreateDialog(AppInstance, "Color", window, COLORDLGPROC); return 0;
    case IDM_STAYONTOP: ToggleStayOnTop(window); return 0;
    case IDM_ABOUT: CreateDialog(AppInstance, "Copyright", window, ABOUTDLGPROC); return 0;
    default: return DefWindowProc(window, WM_SYSCOMMAND, wParam, lParam);
    }
}

LRESULT MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        KillTimer(window, SAMPLE_TIMER);
        Ctl3dUnregister(AppInstance);
        PostQuitMessage(0);
        return 0;

    case WM_SIZE:
        // Every kind of size change, minimising and restoring included.
        RescaleHistory(window);
        return 0;

    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        PaintGraph(window);  // draws through a context of its own
        EndPaint(window, &ps);
        return 0;
    }

    case WM_CLOSE:
        RecordPlacement(window);
        SaveSettings(window, &Position);
        DestroyWindow(window);
        return 0;

    case WM_ENDSESSION:
        // Saved whether or not the session really ends.
        RecordPlacement(window);
        SaveSettings(window, &Position);
        return 0;

    case WM_GETMINMAXINFO: {
        MINMAXINFO* info = static_cast<MINMAXINFO*>(LParamToPointer(lParam));
        if (info) {
            info->ptMinTrackSize.x = 60;
            info->ptMaxTrackSize.x = 255;
        }
        return 0;
    }

    case WM_COMMAND:
        if (wParam == CMD_RESTART_HISTORY) {
            ResetHistory();
            RescaleHistory(window);
        } else if (wParam == CMD_RESET_TIMER) {
            // Replaces the running timer; a failure waits for the next change.
            SetTimer(window, SAMPLE_TIMER, static_cast<UINT>(GetSampleInterval() * 1000), nullptr);
        }
        return 0;

    case WM_SYSCOMMAND: return SystemCommand(window, wParam, lParam);

    case WM_TIMER: TakeSample(window); return 0;

    default: return DefWindowProc(window, message, wParam, lParam);
    }
}
