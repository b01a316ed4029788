// When the loop runs passes while a mouse button is held: one at the press,
// the next after an initial delay, then one every repeat interval. The clock
// can be replaced, so that the schedule is tested without sleeping.
#pragma once

#include <chrono>

using ConsoleClock = std::chrono::steady_clock;
using TimePoint = ConsoleClock::time_point;

constexpr auto holdDelay = std::chrono::milliseconds(300);
constexpr auto holdRepeat = std::chrono::milliseconds(75);

TimePoint consoleNow();
// nullptr puts the steady clock back.
void setConsoleClock(TimePoint (*now)());
// How long a wait for then lasts, in whole milliseconds rounded up, so that
// it never ends before then; 0 once then has come.
int millisecondsUntil(TimePoint then);

struct HoldSchedule {
    TimePoint nextPass{};
};

// The buttons changed: that pass runs now, the next after the delay.
void holdRestart(HoldSchedule& schedule, TimePoint now);
// Whether the held-button pass is due at now; a due pass books the next one.
bool holdPassDue(HoldSchedule& schedule, TimePoint now);
