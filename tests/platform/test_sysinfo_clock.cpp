// The run time's clock: whole seconds and hundredths, from the monotonic
// test clock.
#include <gtest/gtest.h>

#include "platform/rtclock.h"
#include "platform/testing.h"

namespace {

// Whole seconds are split off and the rest is cut to a multiple of ten: 1234567 ms gives 1234 s
// and 567, stored as 560.
TEST(RtClock, SecondsAndHundredthsRoundDown) {
    struct Case {
        uint64_t ms;
        int32_t seconds;
        uint16_t milliseconds;
    };
    const Case cases[] = {
        {0, 0, 0},
        {9, 0, 0},
        {10, 0, 10},
        {999, 0, 990},
        {1000, 1, 0},
        {1009, 1, 0},
        {1234567, 1234, 560},
        {86400000ull * 20 + 5, 86400 * 20, 0},  // twenty days of uptime
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        plat_test::Reset();
        plat_test::SetClockMs(c.ms);
        // Neither -1 nor 1 is an expected result, so a call that stores nothing fails every case.
        RtTime now{-1, 1};
        RtGetTime(&now);
        EXPECT_EQ(now.seconds, c.seconds);
        EXPECT_EQ(now.milliseconds, c.milliseconds);
    }
}

TEST(RtClock, FollowsTheClockAsItAdvances) {
    plat_test::Reset();
    // 1995 ms reads as 1 s 990; ten more make 2005, which carries into the seconds and reads as 2
    // s 0.
    plat_test::SetClockMs(1995);
    RtTime before{}, after{};
    RtGetTime(&before);
    plat_test::AdvanceClockMs(10);
    RtGetTime(&after);
    EXPECT_EQ(before.seconds, 1);
    EXPECT_EQ(before.milliseconds, 990);
    EXPECT_EQ(after.seconds, 2);
    EXPECT_EQ(after.milliseconds, 0);
}

}  // namespace
