// The BIOS memory-size service.
#pragma once

#include "platform/types.h"

// Conventional memory size in kilobytes.
WORD BiosMemorySize();
