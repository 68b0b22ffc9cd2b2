// The option dialogs' templates, the About picture and the program icon,
// for the resource table.
#pragma once

#include "platform/resource.h"

// "CONTROL", "COLOR" and "COPYRIGHT", in that order.
#define OPTION_DIALOG_COUNT 3
extern const DialogResource OptionDialogResources[OPTION_DIALOG_COUNT];
extern const BitmapResource CopyrightBitmapResource;  // "COPYRIGHT"
extern const IconResource EkgIconResource;            // "EKG"
