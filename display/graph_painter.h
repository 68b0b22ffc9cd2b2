// Draws the load graph from the history ring into the main window.
#pragma once

#include "platform/types.h"

void PaintGraph(HWND window);
