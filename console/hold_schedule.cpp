/*
 * Times held-button passes against a replaceable clock, with the next due time kept in the
 * caller's HoldSchedule.
 */
#include "console/hold_schedule.h"

#include <algorithm>

namespace {
TimePoint (*clockNow)() = nullptr;
}

TimePoint consoleNow() { return clockNow ? clockNow() : ConsoleClock::now(); }

void setConsoleClock(TimePoint (*now)()) { clockNow = now; }

int millisecondsUntil(TimePoint then) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(then - consoleNow()).count();
    // Clamped before narrowing to int: a past time gives 0, a distant one 2^30.
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

void holdRestart(HoldSchedule& schedule, TimePoint now) { schedule.nextPass = now + holdDelay; }

bool holdPassDue(HoldSchedule& schedule, TimePoint now) {
    if (now < schedule.nextPass) return false;
    // Counted from now, so a late call causes no burst: due at 300, asked at 500, next at 575.
    schedule.nextPass = now + holdRepeat;
    return true;
}
