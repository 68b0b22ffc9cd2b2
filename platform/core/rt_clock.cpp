// The run time's clock, read from the backend's monotonic clock so that a
// clock set backwards cannot fake a long busy spell.
#include "platform/core/internal.h"
#include "platform/rtclock.h"

void RtGetTime(RtTime* now) {
    if (!now) return;
    const uint64_t ms = plat::backend().nowMs();
    now->seconds = static_cast<int32_t>(ms / 1000);
    // The clock counts hundredths.
    now->milliseconds = static_cast<uint16_t>(ms % 1000 / 10 * 10);
}
