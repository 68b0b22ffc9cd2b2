// The run time's clock: whole seconds and milliseconds, counted in
// hundredths. Monotonic, so a clock set backwards moves nothing.
#pragma once

#include "platform/types.h"

struct RtTime {
    int32_t seconds;
    uint16_t milliseconds;  // a multiple of 10, 0 to 990
};

void RtGetTime(RtTime* now);
