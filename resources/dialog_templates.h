// The option dialogs' templates, the About picture and the program icon,
// for the resource table.
#pragma once

#include "platform/resource.h"

extern const DialogResource ControlDialogResource;     // "CONTROL"
extern const DialogResource ColorDialogResource;       // "COLOR"
extern const DialogResource CopyrightDialogResource;   // "COPYRIGHT"
extern const BitmapResource CopyrightBitmapResource;   // "COPYRIGHT"
extern const IconResource EkgIconResource;             // "EKG"
