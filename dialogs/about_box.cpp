// The About box: the program's picture, black on white, above "OK".
#include "dialogs/dialogs.h"
#include "platform/ctl3d.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "resources/resource_ids.h"

// Loads the picture afresh at every paint and releases it again, so no
// drawing object outlives the call.
static void PaintCopyright(HWND dialog) {
    HBITMAP picture = LoadBitmap(GetModuleHandle("WEXA.EXE"), "Copyright");
    HDC dc = GetDC(dialog);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP oldBitmap = (HBITMAP)SelectObject(memory, picture);
    int width = GetDeviceCaps(dc, HORZRES);
    int height = GetDeviceCaps(dc, VERTRES);

    PatBlt(dc, 0, 0, width, height, WHITENESS);
    BitBlt(dc, 0, 0, GetDeviceCaps(memory, HORZRES), GetDeviceCaps(memory, VERTRES), memory, 0, 0,
           SRCCOPY);
    SelectObject(memory, oldBitmap);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(dialog, dc);
}

BOOL ABOUTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
    case WM_PAINT: PaintCopyright(dialog); break;
    case WM_SYSCOLORCHANGE: Ctl3dColorChange(); break;
    case WM_COMMAND:
        if (wParam == IDC_ABOUT_OK) DestroyWindow(dialog);
        break;
    }
    // Also for initialisation, so "OK" does not get the focus.
    return 0;
}
