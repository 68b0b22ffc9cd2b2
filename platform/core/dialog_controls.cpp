// The dialog controls: drop-down list combo boxes, automatic radio buttons,
// push buttons, group boxes, static text and frames, vertical scroll bars;
// their messages, and the user's actions that the backend reports.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/core/dialog_state.h"
#include "platform/core/events.h"
#include "platform/core/internal.h"
#include "platform/resource.h"
#include "platform/user.h"

namespace plat {
namespace {

std::map<HWND, ControlState> g_controls;

const char* classNameOf(ControlKind kind) {
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::RadioButton:
    case ControlKind::GroupBox: return "BUTTON";
    case ControlKind::ComboBox: return "COMBOBOX";
    case ControlKind::ScrollBar: return "SCROLLBAR";
    default: return "STATIC";
    }
}

int clampToRange(const ControlState& s, int pos) {
    int lo = s.scrollMin < s.scrollMax ? s.scrollMin : s.scrollMax;
    int hi = s.scrollMin < s.scrollMax ? s.scrollMax : s.scrollMin;
    return pos < lo ? lo : pos > hi ? hi : pos;
}

// Sends the control's command to its dialog: the id in wParam, the
// control and the notification code in lParam.
void notifyDialog(HWND control, const ControlState& s, WORD code) {
    SendMessage(s.dialog, WM_COMMAND, static_cast<WPARAM>(s.id), MAKELPARAM(control, code));
}

// An automatic radio button's group: from the nearest control at or before
// it that starts a group, up to the next one that starts a group.
std::vector<HWND> radioGroupOf(HWND button) {
    std::vector<HWND> group;
    DialogState* d = dialogState(controlState(button)->dialog);
    if (!d) return group;
    const std::vector<HWND>& all = d->controls;
    size_t at = 0;
    while (at < all.size() && all[at] != button) ++at;
    if (at == all.size()) return group;
    size_t first = at;
    while (first > 0) {
        ControlState* s = controlState(all[first]);
        if (s && (s->style & WS_GROUP)) break;
        --first;
    }
    for (size_t i = first; i < all.size(); ++i) {
        ControlState* s = controlState(all[i]);
        if (!s) continue;
        if (i > first && (s->style & WS_GROUP)) break;
        if (s->kind == ControlKind::RadioButton) group.push_back(all[i]);
    }
    return group;
}

bool takesFocus(ControlKind kind) {
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::RadioButton:
    case ControlKind::ComboBox:
    case ControlKind::ScrollBar: return true;
    default: return false;
    }
}

// A control the user works with takes the keyboard focus.
void focusOnUse(HWND control, const ControlState& s) {
    if (takesFocus(s.kind) && GetFocus() != control) SetFocus(control);
}

// The entries the dropped list shows at once: a page for PgUp and PgDn.
int listPage(const ControlState& s) {
    int averageWidth = 0, lineHeight = 0;
    dialogFontMetrics(&averageWidth, &lineHeight);
    if (lineHeight <= 0) return 1;
    return std::max(1, (s.listHeight - lineHeight - kComboFieldPadding) / lineHeight);
}

// The entry a list key moves to, or -1 for a key the list does not take.
// No selection counts as a place just above the first entry.
int listKeyTarget(const ControlState& s, WORD key) {
    const int last = static_cast<int>(s.items.size()) - 1;
    if (last < 0) return -1;
    const int at = s.selection < 0 ? -1 : s.selection;
    auto moved = [&](int by) { return std::max(0, std::min(at + by, last)); };
    switch (key) {
    case VK_UP:
    case VK_LEFT: return moved(-1);
    case VK_DOWN:
    case VK_RIGHT: return moved(1);
    case VK_PRIOR: return moved(-listPage(s));
    case VK_NEXT: return moved(listPage(s));
    case VK_HOME: return 0;
    case VK_END: return last;
    default: return -1;
    }
}

int scrollKeyCode(WORD key) {
    switch (key) {
    case VK_UP: return SB_LINEUP;
    case VK_DOWN: return SB_LINEDOWN;
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_HOME: return SB_TOP;
    case VK_END: return SB_BOTTOM;
    default: return -1;
    }
}

// The keys a control answers itself, through the same paths as the mouse.
// Nothing here moves the focus to another control or speaks for the
// dialog: Tab, Enter and Escape are not a control's own. The control may
// be gone on return (an "OK" pressed).
bool controlKey(HWND hwnd, ControlState& s, UINT message, WORD key) {
    const bool down = message == WM_KEYDOWN;
    switch (s.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::RadioButton:
        // A button goes off as Space comes up, once however long it was held.
        if (key != VK_SPACE || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) return false;
        if (down) {
            s.spaceDown = true;
            return true;
        }
        if (!s.spaceDown) return false;
        s.spaceDown = false;
        coreButtonClicked(hwnd);
        return true;
    case ControlKind::ComboBox: {
        if ((down && key == VK_F4) || (message == WM_SYSKEYDOWN && key == VK_DOWN)) {
            backend().dropComboList(hwnd);
            return true;
        }
        if (!down) return false;
        const int target = listKeyTarget(s, key);
        if (target < 0) return false;
        if (target != s.selection) coreComboSelected(hwnd, target);
        return true;
    }
    case ControlKind::ScrollBar: {
        const int code = scrollKeyCode(key);
        if (code < 0 || (!down && message != WM_KEYUP)) return false;
        coreScrollRequest(hwnd, down ? code : SB_ENDSCROLL, 0);
        return true;
    }
    default: return false;
    }
}

LRESULT controlWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlState* s = controlState(hwnd);
    if (!s) return DefWindowProc(hwnd, message, wParam, lParam);

    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        paintControl(hwnd);
        composeDialog(s->dialog);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
        controlUpdated(hwnd);
        return r;
    }
    case WM_DESTROY: g_controls.erase(hwnd); return 0;
    case WM_SETFOCUS:
        if (DialogState* d = dialogState(s->dialog)) d->focus = hwnd;
        return 0;
    case WM_KILLFOCUS: s->spaceDown = false; return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        if (controlKey(hwnd, *s, message, static_cast<WORD>(wParam))) return 0;
        return DefWindowProc(hwnd, message, wParam, lParam);
    }

    if (s->kind == ControlKind::ComboBox) {
        switch (message) {
        case CB_ADDSTRING: {
            const char* text = static_cast<const char*>(LParamToPointer(lParam));
            s->items.push_back(text ? text : "");
            controlUpdated(hwnd);
            return static_cast<LRESULT>(s->items.size() - 1);
        }
        case CB_GETCOUNT: return static_cast<LRESULT>(s->items.size());
        case CB_GETCURSEL: return s->selection;
        case CB_SETCURSEL: {
            // An index outside the list (-1 included) clears the selection.
            int index = static_cast<int16_t>(wParam);
            bool valid = index >= 0 && index < static_cast<int>(s->items.size());
            s->selection = valid ? index : -1;
            controlUpdated(hwnd);
            return valid ? index : CB_ERR;
        }
        case CB_GETLBTEXT: {
            int index = static_cast<int16_t>(wParam);
            char* buffer = static_cast<char*>(LParamToPointer(lParam));
            if (index < 0 || index >= static_cast<int>(s->items.size()) || !buffer) return CB_ERR;
            const std::string& text = s->items[index];
            std::memcpy(buffer, text.c_str(), text.size() + 1);
            return static_cast<LRESULT>(text.size());
        }
        }
    }
    if (s->kind == ControlKind::RadioButton) {
        switch (message) {
        case BM_GETCHECK: return s->checked ? 1 : 0;
        case BM_SETCHECK:
            s->checked = wParam != 0;
            controlUpdated(hwnd);
            return 0;
        }
    }
    if (message == BM_GETCHECK || message == BM_SETCHECK) return 0;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

ControlState* controlState(HWND control) {
    auto it = g_controls.find(control);
    if (it == g_controls.end()) return nullptr;
    // A handle that a reset forgot, or that a new window of another kind
    // took over, has no control behind it any more.
    if (!isWindow(control) || !sameClass(coreWindowClass(control), classNameOf(it->second.kind))) {
        g_controls.erase(it);
        return nullptr;
    }
    return &it->second;
}

bool isTransparentKind(ControlKind kind) {
    return kind == ControlKind::GroupBox || kind == ControlKind::GrayFrame ||
           kind == ControlKind::Text;
}

void registerControlClasses() {
    for (const char* name : {"BUTTON", "COMBOBOX", "STATIC", "SCROLLBAR"}) {
        WNDCLASS wc{};
        wc.lpfnWndProc = controlWndProc;
        wc.lpszClassName = name;
        RegisterClass(&wc);  // fails harmlessly when already registered
    }
}

HWND createControl(HWND dialog, const DialogItemTemplate& item, ControlKind kind, const RECT& r,
                   HINSTANCE instance) {
    DWORD style = item.style | WS_CHILD;
    HWND control =
        CreateWindow(classNameOf(kind), item.text ? item.text : "", style, r.left, r.top,
                     r.right - r.left, r.bottom - r.top, dialog,
                     static_cast<HMENU>(static_cast<uint16_t>(item.id)), instance, nullptr);
    if (!control) return 0;
    ControlState& s = g_controls[control];
    s = ControlState();
    s.dialog = dialog;
    s.id = item.id;
    s.kind = kind;
    s.style = style;
    s.rect = r;
    // What the program has not drawn over yet shows the dialog's face.
    if (Surface* surface = windowSurface(control)) {
        surface->fillAll(dialogFace(dialog));
    }
    paintControl(control);
    return control;
}

void paintControl(HWND control) {
    ControlState* s = controlState(control);
    if (!s) return;
    if (!isTransparentKind(s->kind)) {
        if (Surface* surface = windowSurface(control)) paintControlOnto(*s, *surface, 0, 0);
    }
}

void composeDialog(HWND dialog) {
    DialogState* d = dialogState(dialog);
    Surface* target = windowSurface(dialog);
    if (!d || !target) return;
    // The first control in the template ends on top, as on the original.
    for (auto it = d->controls.rbegin(); it != d->controls.rend(); ++it) {
        ControlState* s = controlState(*it);
        if (!s || !IsWindowVisible(*it)) continue;
        if (isTransparentKind(s->kind)) {
            paintControlOnto(*s, *target, s->rect.left, s->rect.top);
            continue;
        }
        const Surface* own = windowSurface(*it);
        if (!own) continue;
        for (int y = 0; y < own->height; ++y) {
            int ty = s->rect.top + y;
            if (ty < 0 || ty >= target->height) continue;
            for (int x = 0; x < own->width; ++x) {
                int tx = s->rect.left + x;
                if (tx < 0 || tx >= target->width) continue;
                target->put(tx, ty, own->at(x, y));
            }
        }
    }
    target->noteChanged();
    windowSurfaceDrawn(dialog);
}

void controlUpdated(HWND control) {
    ControlState* s = controlState(control);
    if (!s) return;
    paintControl(control);
    backend().controlChanged(control);
    composeDialog(s->dialog);
}

void coreComboSelected(HWND combo, int index) {
    ControlState* s = controlState(combo);
    if (!s || s->kind != ControlKind::ComboBox) return;
    focusOnUse(combo, *s);
    if (!(s = controlState(combo))) return;
    if (index < 0 || index >= static_cast<int>(s->items.size())) return;
    s->selection = index;
    controlUpdated(combo);
    // Choosing the entry already shown notifies too.
    notifyDialog(combo, *s, CBN_SELCHANGE);
}

HWND dialogOkButton(HWND dialog) {
    const DialogState* d = dialogState(dialog);
    if (!d || !d->okId) return 0;
    const HWND ok = GetDlgItem(dialog, d->okId);
    const ControlState* s = controlState(ok);
    if (!s || (s->kind != ControlKind::PushButton && s->kind != ControlKind::DefPushButton))
        return 0;
    return ok;
}

void coreButtonClicked(HWND button) {
    ControlState* s = controlState(button);
    if (!s) return;
    focusOnUse(button, *s);
    if (!(s = controlState(button))) return;
    switch (s->kind) {
    case ControlKind::RadioButton:
        for (HWND other : radioGroupOf(button)) {
            ControlState* o = controlState(other);
            bool check = other == button;
            if (o && o->checked != check) {
                o->checked = check;
                controlUpdated(other);
            }
        }
        break;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: break;
    default: return;  // nothing else answers a click
    }
    notifyDialog(button, *s, BN_CLICKED);
}

void coreControlPressed(HWND control) {
    if (ControlState* s = controlState(control)) focusOnUse(control, *s);
}

// The bar does not move itself: the dialog procedure sets its position.
void coreScrollRequest(HWND scrollBar, int code, int thumbPosition) {
    ControlState* s = controlState(scrollBar);
    if (!s || s->kind != ControlKind::ScrollBar) return;
    focusOnUse(scrollBar, *s);
    if (!(s = controlState(scrollBar))) return;
    if (code < SB_LINEUP || code > SB_ENDSCROLL) return;
    int thumb =
        (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) ? clampToRange(*s, thumbPosition) : 0;
    SendMessage(s->dialog, WM_VSCROLL, static_cast<WPARAM>(code), MAKELPARAM(thumb, scrollBar));
}

}  // namespace plat

using namespace plat;

int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw) {
    ControlState* s = controlState(hwnd);
    if (!s || s->kind != ControlKind::ScrollBar || bar != SB_CTL) return 0;
    int previous = s->scrollPos;
    s->scrollPos = clampToRange(*s, position);
    if (redraw) controlUpdated(hwnd);
    return previous;
}

int GetScrollPos(HWND hwnd, int bar) {
    ControlState* s = controlState(hwnd);
    if (!s || s->kind != ControlKind::ScrollBar || bar != SB_CTL) return 0;
    return s->scrollPos;
}

void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    ControlState* s = controlState(hwnd);
    if (!s || s->kind != ControlKind::ScrollBar || bar != SB_CTL) return;
    s->scrollMin = minPos;
    s->scrollMax = maxPos;
    s->scrollPos = clampToRange(*s, s->scrollPos);
    if (redraw) controlUpdated(hwnd);
}

void GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    ControlState* s = controlState(hwnd);
    bool ok = s && s->kind == ControlKind::ScrollBar && bar == SB_CTL;
    if (minPos) *minPos = ok ? s->scrollMin : 0;
    if (maxPos) *maxPos = ok ? s->scrollMax : 0;
}
