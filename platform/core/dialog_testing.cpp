// Test controls for dialogs: the user's actions on controls, and what a
// control shows.
#include "platform/core/dialog_state.h"
#include "platform/core/events.h"
#include "platform/core/internal.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace plat {

// Reads dialogs and controls out of the state kept per window handle, and acts on them through the
// same entry points a backend reports to. The plat functions copy that state into plain values, so
// a caller holds no pointer into it. The plat_test functions build on those copies or pass the
// user's action on to the core. Reading a handle with no live state gives false or an empty list.
bool coreIsDialog(HWND hwnd) { return dialogState(hwnd) != nullptr; }

std::vector<HWND> coreDialogControls(HWND dialog) {
    DialogState* d = dialogState(dialog);
    std::vector<HWND> live;
    // A listed handle whose control state is gone is skipped; the rest keep template order.
    if (d)
        for (HWND c : d->controls)
            if (controlState(c)) live.push_back(c);
    return live;
}

bool coreControlView(HWND control, ControlView* view) {
    ControlState* s = controlState(control);
    if (!s || !view) return false;
    // Room for 255 characters and the terminator, so the view cuts longer text.
    char text[256];
    GetWindowText(control, text, sizeof text);
    view->kind = s->kind;
    view->id = s->id;
    view->text = text;
    view->rect = s->rect;
    view->items = s->items;
    view->selection = s->selection;
    view->listHeight = s->listHeight;
    view->checked = s->checked;
    view->scrollMin = s->scrollMin;
    view->scrollMax = s->scrollMax;
    view->scrollPos = s->scrollPos;
    return true;
}

bool coreDialogLook3d(HWND dialog) {
    DialogState* d = dialogState(dialog);
    return d && d->look3d;
}

}  // namespace plat

namespace plat_test {

void ClickControl(HWND control) { plat::coreButtonClicked(control); }

void ChooseComboEntry(HWND combo, int index) { plat::coreComboSelected(combo, index); }

void ScrollRequest(HWND scrollBar, int code, int thumbPosition) {
    plat::coreScrollRequest(scrollBar, code, thumbPosition);
}

void PressKey(WORD virtualKey, bool shift, bool alt) {
    // Read once, so key-down and key-up go to the same window; coreKey posts both, so the program
    // handles them only when it next takes messages.
    const HWND target = GetFocus();
    plat::coreKey(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, shift);
    plat::coreKey(target, alt ? WM_SYSKEYUP : WM_KEYUP, virtualKey, shift);
}

bool ReadControl(HWND control, ControlInfo* info) {
    plat::ControlView v;
    if (!info || !plat::coreControlView(control, &v)) return false;
    // Indexed by ControlKind's value, so the order must match the enum: ComboBox is 7 and gives
    // "combobox".
    static const char* const kinds[] = {"button",    "defbutton",  "radio",    "groupbox", "text",
                                        "grayframe", "blackframe", "combobox", "scrollbar"};
    info->kind = kinds[static_cast<int>(v.kind)];
    info->id = v.id;
    info->text = v.text;
    info->rect = v.rect;
    info->items = v.items;
    info->selection = v.selection;
    info->checked = v.checked;
    info->scrollMin = v.scrollMin;
    info->scrollMax = v.scrollMax;
    info->scrollPos = v.scrollPos;
    return true;
}

bool DialogLook3d(HWND dialog) { return plat::coreDialogLook3d(dialog); }

}  // namespace plat_test
