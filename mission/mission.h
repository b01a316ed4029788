// Mission files: the reader and the writer.
#pragma once

#include <cstdint>
#include <string_view>

// Removes a three-character extension (any, not only ".msn") from
// missionFileBase.
void stripMissionExtension();
// Reads missionFileBase plus ".msn", if there is such a file, into the
// mission; redraws the screen in any case.
void loadMission();
// Compacts the lists and writes the mission to missionFileBase plus ".msn";
// redraws the screen. A failure ends the program with its message.
void saveMission();
// Remove the empty slots among the counted ones, lowering the count for each.
void compactMissionList();
void compactSecretList();
// A count or "from" number as the file gives it: decimal with sign, point and
// E or D exponent, blanks skipped anywhere; or &H hexadecimal, &O or & octal.
// Rounded half to even; beyond the 16-bit range, the nearest limit.
int16_t readNumber(std::string_view text);
