// The held-button schedule on a clock of the test's own.
#include "console/hold_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TimePoint fakeNow;
TimePoint fakeClock() { return fakeNow; }

using std::chrono::milliseconds;

TEST(HoldSchedule, OnePassAtThePressOneAfter300msThenOneEvery75ms) {
    setConsoleClock(fakeClock);
    fakeNow = TimePoint{} + std::chrono::hours(1);
    TimePoint pressed = consoleNow();
    HoldSchedule hold;
    holdRestart(hold, pressed);  // the press pass itself runs at once
    // The loop asks whenever it wakes; here every millisecond for 600 ms.
    std::vector<long> passes;
    for (int ms = 0; ms <= 600; ++ms) {
        fakeNow = pressed + milliseconds(ms);
        if (holdPassDue(hold, consoleNow())) passes.push_back(ms);
    }
    EXPECT_EQ(passes, (std::vector<long>{300, 375, 450, 525, 600}));
    // A release or another press starts over with the delay.
    holdRestart(hold, fakeNow);
    EXPECT_FALSE(holdPassDue(hold, fakeNow + milliseconds(299)));
    EXPECT_TRUE(holdPassDue(hold, fakeNow + milliseconds(300)));
    // A loop that wakes late takes one pass, not the ones it missed.
    fakeNow += milliseconds(1000);
    EXPECT_TRUE(holdPassDue(hold, fakeNow));
    EXPECT_FALSE(holdPassDue(hold, fakeNow + milliseconds(74)));
    setConsoleClock(nullptr);
}

}  // namespace
