// Placeholder until the writer lands.
#include "core/editor_state.h"
#include "mission/mission.h"
#include "screen/screen.h"

void compactMissionList() {}
void compactSecretList() {}

void saveMission() {
    stripMissionExtension();
    redrawScreen();
}
