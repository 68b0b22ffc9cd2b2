// What backends may read of the dialogs and their controls, to show them
// with widgets of their own.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

enum class ControlKind {
    PushButton,
    DefPushButton,
    RadioButton,
    GroupBox,
    Text,  // centred static text
    GrayFrame,
    BlackFrame,  // the program draws inside it
    ComboBox,    // drop-down list
    ScrollBar,   // vertical
};

struct ControlView {
    ControlKind kind = ControlKind::Text;
    int id = -1;
    std::string text;
    RECT rect{};  // in the dialog's client area, pixels
    std::vector<std::string> items;
    int selection = -1;  // -1: none
    int listHeight = 0;  // a combo box's height with its list dropped
    bool checked = false;
    int scrollMin = 0, scrollMax = 0, scrollPos = 0;
};

// True for a window the dialog manager made from a template.
bool coreIsDialog(HWND hwnd);
// The dialog's controls in template order (empty for anything else).
std::vector<HWND> coreDialogControls(HWND dialog);
// False when control is not a live dialog control.
bool coreControlView(HWND control, ControlView* view);
// Whether the dialog has the three-dimensional look.
bool coreDialogLook3d(HWND dialog);

}  // namespace plat
