// The option dialogs' controls as FLTK widgets inside the dialog's window,
// over the surface the core paints (where the program draws its preview
// and picture). The widgets only show the platform's control state; their
// actions go back to the dialog manager.
#pragma once

#include <FL/Fl_Group.H>

#include "platform/types.h"

namespace plat {
namespace desk {

// Makes the widgets of the dialog's controls that window has none for yet,
// and sets every widget from its control's state. Nothing for windows
// that are not dialogs.
void syncDialogWidgets(HWND dialog, Fl_Group* window);
// The dialog's window is going: its widgets go with it.
void forgetDialogWidgets(HWND dialog);
// Opens a drop-down list's popup, soon, as a click on it would.
void dropDialogList(HWND combo);

}  // namespace desk
}  // namespace plat
