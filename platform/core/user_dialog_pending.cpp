// Dialog creation until the dialog manager exists: no dialog can be made
// yet, and the program does not report that.
#include "platform/user.h"

HWND CreateDialog(HINSTANCE, const char*, HWND, DLGPROC) { return 0; }
