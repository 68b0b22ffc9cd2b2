// State shared by the dialog manager's own files: the dialogs and their
// controls, keyed by window handle. The windows themselves belong to the
// windowing core; this is what a dialog and a control add to them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/dialog_view.h"
#include "platform/resource.h"

namespace plat {

struct ControlState {
    HWND dialog = 0;
    int id = -1;
    ControlKind kind = ControlKind::Text;
    DWORD style = 0;
    RECT rect{};  // in the dialog's client area, pixels
    // Combo box
    std::vector<std::string> items;
    int selection = -1;
    int listHeight = 0;  // the whole box's height with its list dropped
    // Radio button
    bool checked = false;
    // Buttons: Space went down on it and has not come up yet
    bool spaceDown = false;
    // Scroll bar; a scroll bar control starts with an empty range
    int scrollMin = 0, scrollMax = 0, scrollPos = 0;
};

struct DialogState {
    DLGPROC proc = nullptr;  // null until the controls are made
    bool look3d = false;
    std::vector<HWND> controls;  // template order
    HWND focus = 0;              // the control that had the focus last, given back on return
    int okId = 0;                // the template's OK button
};

// Null when hwnd is not a live dialog or control of ours.
DialogState* dialogState(HWND dialog);
ControlState* controlState(HWND control);

// The dialog font's average character width and height, from the backend;
// a dialog unit is a quarter of the one and an eighth of the other.
void dialogFontMetrics(int* averageWidth, int* height);

bool sameClass(const std::string& className, const char* name);  // case-blind

// Registers the dialog class and the control classes (again after a reset).
void registerDialogClasses();
void registerControlClasses();
extern const char* const kDialogClass;
// A closed drop-down list is this much taller than a line of text.
extern const int kComboFieldPadding;

// The dialog's OK button, as its template names it; 0 when it has none or
// is no dialog.
HWND dialogOkButton(HWND dialog);

// Creates the control's window in the dialog, with its state.
HWND createControl(HWND dialog, const DialogItemTemplate& item, ControlKind kind, const RECT& rect,
                   HINSTANCE instance);

// Painting (dialog_paint.cpp). The face, behind everything else.
uint32_t dialogFace(HWND dialog);
void paintDialogFace(HWND dialog);
// Paints the control into target at (ox, oy).
void paintControlOnto(const ControlState& state, Surface& target, int ox, int oy);
// The kinds that draw lines only and leave what lies inside them; they are
// drawn straight onto the dialog.
bool isTransparentKind(ControlKind kind);

// Paints an opaque control into its own surface.
void paintControl(HWND control);
// Puts every control onto the dialog's picture, over whatever the dialog
// procedure drew there, and presents it.
void composeDialog(HWND dialog);
// A control changed: repaint it, tell the backend, present the dialog.
void controlUpdated(HWND control);

}  // namespace plat
