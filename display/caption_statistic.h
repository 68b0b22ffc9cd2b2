// The window caption as a one-line read-out of a chosen system figure.
#pragma once

#include "platform/types.h"

void UpdateCaption(HWND window);
