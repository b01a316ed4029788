#include "console/hold_schedule.h"

namespace {
TimePoint (*clockNow)() = nullptr;
}

TimePoint consoleNow() { return clockNow ? clockNow() : ConsoleClock::now(); }

void setConsoleClock(TimePoint (*now)()) { clockNow = now; }

void holdRestart(HoldSchedule& schedule, TimePoint now) { schedule.nextPass = now + holdDelay; }

bool holdPassDue(HoldSchedule& schedule, TimePoint now) {
    if (now < schedule.nextPass) return false;
    schedule.nextPass = now + holdRepeat;
    return true;
}
