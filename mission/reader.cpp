// Placeholder until the reader lands: finds nothing, redraws.
#include "core/editor_state.h"
#include "mission/mission.h"
#include "screen/screen.h"

void stripMissionExtension() {
    std::string& base = editor.missionFileBase;
    if (base.size() > 3 && base[base.size() - 4] == '.') base.resize(base.size() - 4);
}

int16_t readNumber(const std::string&) { return 0; }

void loadMission() {
    stripMissionExtension();
    redrawScreen();
}
