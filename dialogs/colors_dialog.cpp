// The Colours dialog: two scroll bars over the palette's entries and a
// small preview trace in the chosen colours.
#include "dialogs/dialogs.h"
#include "platform/ctl3d.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "resources/resource_ids.h"
#include "settings/settings_store.h"

// Set at every initialisation, so they name the latest Colours dialog's
// controls; never cleared.
HWND ColorRearBar;
HWND ColorFrontBar;
HWND ColorPreview;

// Once the latest Colours dialog has closed its handles name nothing (or,
// after reuse, some other window): nothing is drawn or set through them.
static BOOL IsLiveControl(HWND control, int id) {
    return control && IsWindow(control) && GetDlgCtrlID(control) == id;
}

void DrawColorPreview(HWND control) {
    RECT client;
    int w, h;
    HDC dc;
    HBRUSH brush, oldBrush;
    HPEN pen, oldPen;

    if (!IsLiveControl(control, IDC_PREVIEW)) return;
    GetClientRect(control, &client);
    w = client.right;
    h = client.bottom;
    dc = GetDC(control);
    brush = CreateSolidBrush(ColorFromIndex(COLOR_REAR));
    oldBrush = (HBRUSH)SelectObject(dc, brush);
    // Leaves the control's one-pixel black frame.
    PatBlt(dc, 1, 1, w - 2, h - 2, PATCOPY);
    pen = CreatePen(PS_SOLID, 1, ColorFromIndex(COLOR_FRONT));
    oldPen = (HPEN)SelectObject(dc, pen);
    MoveTo(dc, 1, h / 2);
    LineTo(dc, w / 4, h - 1);
    LineTo(dc, 3 * (w / 4), 1);
    LineTo(dc, w - 1, h / 2);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
    ReleaseDC(control, dc);
}

void RefreshColorControls() {
    if (IsLiveControl(ColorFrontBar, IDC_FRONT_BAR))
        SetScrollPos(ColorFrontBar, SB_CTL, GetColorIndex(COLOR_FRONT), TRUE);
    if (IsLiveControl(ColorRearBar, IDC_REAR_BAR))
        SetScrollPos(ColorRearBar, SB_CTL, GetColorIndex(COLOR_REAR), TRUE);
    DrawColorPreview(ColorPreview);
}

// The index a scroll request asks for, before clamping; FALSE for a
// request that moves nothing (end of scroll).
static BOOL RequestedIndex(int current, WPARAM code, int thumb, int* index) {
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP: *index = current - 1; return TRUE;
    case SB_LINEDOWN:
    case SB_PAGEDOWN: *index = current + 1; return TRUE;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: *index = thumb; return TRUE;
    case SB_TOP: *index = 0; return TRUE;
    case SB_BOTTOM: *index = LAST_COLOR_INDEX; return TRUE;
    }
    return FALSE;
}

BOOL COLORDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        ColorRearBar = GetDlgItem(dialog, IDC_REAR_BAR);
        ColorFrontBar = GetDlgItem(dialog, IDC_FRONT_BAR);
        ColorPreview = GetDlgItem(dialog, IDC_PREVIEW);
        // The thumbs are placed by the first paint.
        SetScrollRange(ColorRearBar, SB_CTL, 0, LAST_COLOR_INDEX, FALSE);
        SetScrollRange(ColorFrontBar, SB_CTL, 0, LAST_COLOR_INDEX, FALSE);
        return 1;

    case WM_PAINT: RefreshColorControls(); return 0;

    case WM_SYSCOLORCHANGE: Ctl3dColorChange(); return 0;

    case WM_COMMAND:
        if (wParam == IDC_COLOR_OK) DestroyWindow(dialog);
        return 1;

    case WM_VSCROLL: {
        HWND bar = (HWND)HIWORD(lParam);
        int16_t which = -1;
        if (bar && bar == ColorRearBar) which = COLOR_REAR;
        else if (bar && bar == ColorFrontBar) which = COLOR_FRONT;
        if (which >= 0) {
            int index;
            if (RequestedIndex(GetColorIndex(which), wParam, (int16_t)LOWORD(lParam), &index))
                SetColorIndex(which, (int16_t)index);
            // The bar does not move itself: it shows what was stored.
            SetScrollPos(bar, SB_CTL, GetColorIndex(which), TRUE);
        }
        DrawColorPreview(ColorPreview);
        return 0;
    }
    }
    return 0;
}
