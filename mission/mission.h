// Mission files: the reader and the writer.
#pragma once

#include <cstdint>
#include <string>

void stripMissionExtension();
void loadMission();
void saveMission();
void compactMissionList();
void compactSecretList();
int16_t readNumber(const std::string& text);
