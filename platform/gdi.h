// The drawing library: device contexts, memory contexts and bitmaps,
// pens and brushes, lines, fills and block copies.
#pragma once

#include "platform/types.h"

#define RGB(r, g, b) \
    ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define PALETTEINDEX(i) ((COLORREF)(0x01000000UL | (DWORD)(WORD)(i)))
// The default palette: the static colours PALETTEINDEX(0) and on.
#define STATIC_COLOR_COUNT 20
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

// Stock objects
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
HGDIOBJ GetStockObject(int index);

// Pens and brushes
#define PS_SOLID 0
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // returns the previous object of that kind
BOOL DeleteObject(HGDIOBJ object);  // refused (FALSE) while selected, and for stock objects

// Contexts and bitmaps
HDC CreateCompatibleDC(HDC dc);  // starts with a 1 x 1 monochrome bitmap selected
BOOL DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);

// Drawing. A line sets every pixel from its start up to, not including, its end.
DWORD MoveTo(HDC dc, int x, int y);  // returns the previous position, x low, y high
BOOL LineTo(HDC dc, int x, int y);

#define PATCOPY 0x00F00021UL
#define SRCCOPY 0x00CC0020UL
#define BLACKNESS 0x00000042UL
#define WHITENESS 0x00FF0062UL
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
COLORREF GetPixel(HDC dc, int x, int y);  // plain RGB of the pixel, 0xFFFFFFFF outside
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

// Device capabilities
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define NUMCOLORS 24
int GetDeviceCaps(HDC dc, int index);
