// The dialog manager: builds modeless dialogs from their templates, hands
// the dialog procedure its messages, and paints the face and the controls
// after the procedure's own painting.
#include <cstring>
#include <map>
#include <strings.h>

#include "platform/core/dialog_state.h"
#include "platform/core/events.h"
#include "platform/core/internal.h"
#include "platform/resource.h"
#include "platform/user.h"

namespace plat {

const char* const kDialogClass = "#32770";
const int kComboFieldPadding = 8;

namespace {

std::map<HWND, DialogState> g_dialogs;

LRESULT dialogWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Template class and style to the control kinds the dialogs use.
bool controlKindOf(const char* className, DWORD style, ControlKind* kind) {
    DWORD low = style & 0x0F;
    if (strcasecmp(className, "BUTTON") == 0) {
        switch (low) {
        case BS_PUSHBUTTON: *kind = ControlKind::PushButton; return true;
        case BS_DEFPUSHBUTTON: *kind = ControlKind::DefPushButton; return true;
        case BS_GROUPBOX: *kind = ControlKind::GroupBox; return true;
        case BS_AUTORADIOBUTTON: *kind = ControlKind::RadioButton; return true;
        }
        return false;
    }
    if (strcasecmp(className, "STATIC") == 0) {
        switch (low) {
        case SS_GRAYFRAME: *kind = ControlKind::GrayFrame; return true;
        case SS_BLACKFRAME: *kind = ControlKind::BlackFrame; return true;
        default: *kind = ControlKind::Text; return true;
        }
    }
    if (strcasecmp(className, "COMBOBOX") == 0) {
        *kind = ControlKind::ComboBox;
        return true;
    }
    if (strcasecmp(className, "SCROLLBAR") == 0) {
        *kind = ControlKind::ScrollBar;
        return true;
    }
    return false;
}

// Dialog units to pixels, edge by edge, as the original platform maps a
// dialog rectangle.
RECT mapDialogRect(int x, int y, int cx, int cy) {
    int aw, ah;
    dialogFontMetrics(&aw, &ah);
    RECT r;
    r.left = static_cast<int16_t>(x * aw / 4);
    r.top = static_cast<int16_t>(y * ah / 8);
    r.right = static_cast<int16_t>((x + cx) * aw / 4);
    r.bottom = static_cast<int16_t>((y + cy) * ah / 8);
    return r;
}

// Where the parent's client area starts on the screen (0, 0 without one).
POINT clientOrigin(HWND parent) {
    POINT p{0, 0};
    if (!parent) return p;
    const WindowInfo info = coreWindowInfo(parent);
    if (info.known) {
        p.x = info.clientRect.left;
        p.y = info.clientRect.top;
    }
    return p;
}

HWND firstTabStop(const DialogState& d) {
    for (HWND c : d.controls) {
        ControlState* s = controlState(c);
        if (s && (s->style & WS_TABSTOP)) return c;
    }
    return 0;
}

// Places the window so that its client area is the given screen rectangle,
// whatever frame the window manager adds.
void setDialogClientRect(HWND dialog, int x, int y, int width, int height) {
    const WindowInfo info = coreWindowInfo(dialog);
    if (!info.known) return;
    const RECT &window = info.windowRect, &client = info.clientRect;
    int left = client.left - window.left, top = client.top - window.top;
    int right = window.right - client.right, bottom = window.bottom - client.bottom;
    MoveWindow(dialog, x - left, y - top, width + left + right, height + top + bottom, FALSE);
}

LRESULT dialogWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogState* d = dialogState(hwnd);
    if (!d || !d->proc) return DefWindowProc(hwnd, message, wParam, lParam);
    DLGPROC proc = d->proc;

    switch (message) {
    case WM_PAINT: {
        // The face goes down first, as erasing the background would; the
        // procedure may then draw over it, and the controls go on top.
        paintDialogFace(hwnd);
        proc(hwnd, message, wParam, lParam);
        if (!isWindow(hwnd)) return 0;
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        composeDialog(hwnd);
        return 0;
    }
    case WM_ERASEBKGND: return 1;  // the face is painted with WM_PAINT
    case WM_CLOSE:
        // As with the original dialog manager, closing asks for cancel;
        // the dialog decides (ours ignore it).
        if (!proc(hwnd, message, wParam, lParam)) SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    case WM_DESTROY: {
        proc(hwnd, message, wParam, lParam);
        g_dialogs.erase(hwnd);
        return 0;
    }
    case WM_SYSCOLORCHANGE:
        proc(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS: {
        // Coming back to a dialog, the keys go to the control that had
        // them, not to the dialog's face.
        proc(hwnd, message, wParam, lParam);
        d = dialogState(hwnd);
        const ControlState* c = d && d->focus ? controlState(d->focus) : nullptr;
        if (c && c->dialog == hwnd) SetFocus(d->focus);
        return 0;
    }
    }

    BOOL handled = proc(hwnd, message, wParam, lParam);
    // The procedure may have drawn into the dialog, or changed its
    // controls: the controls stay on top of what it drew.
    if (isWindow(hwnd) && dialogState(hwnd)) composeDialog(hwnd);
    if (handled) return handled;
    switch (message) {
    case WM_INITDIALOG:
    case WM_COMMAND:
    case WM_VSCROLL: return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

bool sameClass(const std::string& className, const char* name) {
    return strcasecmp(className.c_str(), name) == 0;
}

DialogState* dialogState(HWND dialog) {
    auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end()) return nullptr;
    // A handle that a reset forgot, or that a new window of another kind
    // took over, has no dialog behind it any more.
    if (!isWindow(dialog) || !sameClass(coreWindowClass(dialog), kDialogClass)) {
        g_dialogs.erase(it);
        return nullptr;
    }
    return &it->second;
}

void dialogFontMetrics(int* averageWidth, int* height) {
    backend().dialogFontMetrics(averageWidth, height);
}

void registerDialogClasses() {
    WNDCLASS wc{};
    wc.lpfnWndProc = dialogWndProc;
    wc.lpszClassName = kDialogClass;
    RegisterClass(&wc);  // fails harmlessly when already registered
    registerControlClasses();
}

}  // namespace plat

using namespace plat;

HWND CreateDialog(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC proc) {
    const DialogResource* res = templateName ? FindDialogResource(templateName) : nullptr;
    if (!res || !proc) return 0;
    registerDialogClasses();

    // Made hidden, filled and initialised, and only then shown.
    RECT client = mapDialogRect(res->x, res->y, res->cx, res->cy);
    POINT origin = clientOrigin(parent);
    DWORD style = res->style & ~static_cast<DWORD>(WS_VISIBLE);
    HWND dialog = CreateWindow(kDialogClass, res->caption, style, origin.x + client.left,
                               origin.y + client.top, client.right - client.left,
                               client.bottom - client.top, parent, 0, instance, nullptr);
    if (!dialog) return 0;
    DialogState& d = g_dialogs[dialog];
    d = DialogState();
    d.look3d = ctl3dLookFor(instance);
    d.okId = res->okId;
    // The template's size is the client area's: add the frame.
    setDialogClientRect(dialog, origin.x + client.left, origin.y + client.top,
                        client.right - client.left, client.bottom - client.top);

    for (int i = 0; i < res->count; ++i) {
        const DialogItemTemplate& item = res->items[i];
        ControlKind kind;
        if (!controlKindOf(item.className, item.style, &kind)) continue;
        RECT r = mapDialogRect(item.x, item.y, item.cx, item.cy);
        int listHeight = 0;
        if (kind == ControlKind::ComboBox) {
            // A drop-down list's height in the template includes the list
            // it drops; closed, it is one line of text high.
            int aw, ah;
            dialogFontMetrics(&aw, &ah);
            listHeight = r.bottom - r.top;
            r.bottom = static_cast<int16_t>(r.top + ah + kComboFieldPadding);
        }
        HWND control = createControl(dialog, item, kind, r, instance);
        if (ControlState* s = controlState(control)) s->listHeight = listHeight;
        if (control) d.controls.push_back(control);
    }

    d.proc = proc;
    HWND focus = firstTabStop(d);
    if (SendMessage(dialog, WM_INITDIALOG, focus, 0) && focus && isWindow(focus)) SetFocus(focus);
    if (isWindow(dialog) && (res->style & WS_VISIBLE)) ShowWindow(dialog, SW_SHOWNORMAL);
    return isWindow(dialog) ? dialog : 0;
}

HWND GetDlgItem(HWND dialog, int id) {
    DialogState* d = dialogState(dialog);
    if (!d) return 0;
    for (HWND c : d->controls) {
        ControlState* s = controlState(c);
        if (s && s->id == static_cast<int16_t>(id)) return c;
    }
    return 0;
}

int GetDlgCtrlID(HWND control) {
    ControlState* s = controlState(control);
    if (s) return s->id;
    return isWindow(control) ? static_cast<int16_t>(GetWindowWord(control, GWW_ID)) : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessage(control, message, wParam, lParam) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    DialogState* d = dialogState(dialog);
    if (!d) return FALSE;
    for (HWND c : std::vector<HWND>(d->controls)) {
        ControlState* s = controlState(c);
        if (s && s->id >= firstId && s->id <= lastId)
            SendMessage(c, BM_SETCHECK, s->id == checkId ? 1 : 0, 0);
    }
    return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return FALSE;
    SendMessage(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(SendMessage(control, BM_GETCHECK, 0, 0)) : 0;
}
