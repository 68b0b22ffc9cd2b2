// The option dialogs' text and clicks: the core paints their faces, the
// desktop writes the words with its own font and turns clicks into the
// controls' actions.
#pragma once

#include "platform/types.h"

namespace plat {
namespace desk {

// Draws the controls' text over the dialog's surface; nothing for other
// windows. Called inside the window's draw.
void drawDialogText(HWND dialog);
// A button press (down) or release at client (x, y); true when a control
// took it.
bool dialogMouse(HWND dialog, bool down, int x, int y);

}  // namespace desk
}  // namespace plat
