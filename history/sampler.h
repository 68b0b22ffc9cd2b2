// The timer-tick sampler and the low-resource warning.
#pragma once

#include "platform/types.h"

extern uint32_t PeakRate;  // highest idle-pass rate per second seen; never 0
extern int16_t FsrWarned;  // set while the warning stands and resources stay low

void TakeSample(HWND window);
