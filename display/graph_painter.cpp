// The graph, drawn off-screen and copied in one block so the window never
// shows half a picture. Every object is made and released within the call.
#include "display/graph_painter.h"

#include "display/caption_statistic.h"
#include "history/history_ring.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "settings/settings_store.h"

static void DrawSamples(HDC dc, int width, int height) {
    uint8_t c = HistoryHead;
    if (GetGraphType() == 0) {
        MoveTo(dc, width - 1, History[c].y);
        for (int x = width - 2; x >= 0; --x) {
            c = History[c].prev;
            LineTo(dc, x, History[c].y);
        }
        // A line never sets its end pixel: this last stroke on column 0
        // sets the one where the walk stopped.
        c = History[c].prev;
        LineTo(dc, 0, History[c].y);
    } else {
        for (int x = width - 1; x >= 0; --x) {
            MoveTo(dc, x, height);
            LineTo(dc, x, History[c].y);
            c = History[c].prev;
        }
    }
}

// The icon's frame: gray top and left, white bottom and right.
static void DrawIconFrame(HDC dc, int width, int height) {
    HPEN gray = CreatePen(PS_SOLID, 1, RGB(96, 96, 96));
    HGDIOBJ previous = SelectObject(dc, gray);
    MoveTo(dc, width - 1, 0);
    LineTo(dc, 0, 0);
    LineTo(dc, 0, height - 1);
    SelectObject(dc, previous);
    DeleteObject(gray);

    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    previous = SelectObject(dc, white);
    LineTo(dc, width - 1, height - 1);
    LineTo(dc, width - 1, 0);
    SelectObject(dc, previous);
    DeleteObject(white);
}

void PaintGraph(HWND window) {
    GetClientRect(window, &ClientExtent);
    const int width = ClientExtent.right;
    const int height = ClientExtent.bottom;

    HDC windowDc = GetDC(window);
    HDC picture = CreateCompatibleDC(windowDc);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, width, height);
    HGDIOBJ oldBitmap = SelectObject(picture, bitmap);

    HBRUSH brush = CreateSolidBrush(ColorFromIndex(COLOR_REAR));
    HGDIOBJ oldBrush = SelectObject(picture, brush);
    HPEN pen = CreatePen(PS_SOLID, 1, ColorFromIndex(COLOR_FRONT));
    HGDIOBJ oldPen = SelectObject(picture, pen);

    PatBlt(picture, 0, 0, width, height, PATCOPY);
    DrawSamples(picture, width, height);

    SelectObject(picture, oldPen);
    DeleteObject(pen);

    if (IsIconic(window)) DrawIconFrame(picture, width, height);

    BitBlt(windowDc, 0, 0, width, height, picture, 0, 0, SRCCOPY);

    SelectObject(picture, oldBrush);
    SelectObject(picture, oldBitmap);
    DeleteObject(brush);
    DeleteObject(bitmap);
    DeleteDC(picture);
    ReleaseDC(window, windowDc);

    UpdateCaption(window);
}
