// The one editor state, and start-up.
#include "console/console.h"
#include "console/files.h"
#include "core/core.h"
#include "core/editor_state.h"
#include "mission/mission.h"
#include "screen/screen.h"

EditorState editor;

namespace {
constexpr int builtInNames = 30;
}

void buildCatalog() {
    // The directory may fill what the built-in names leave; the rest is dropped.
    int room = listSize - builtInNames;
    int c = 0;
    std::string name = findFirstFile("*.rdl");
    if (!name.empty()) {
        editor.catalog[0] = name.substr(0, name.size() - 4);
        for (name = findNextFile(); !name.empty() && c + 1 < room; name = findNextFile())
            editor.catalog[++c] = name.substr(0, name.size() - 4);
    }
    for (int i = 1; i <= 27; ++i) editor.catalog[++c] = std::string("Level") + char('0' + i / 10) + char('0' + i % 10);
    for (int i = 1; i <= 3; ++i) editor.catalog[++c] = std::string("LevelS") + char('0' + i);
}

void startEditor() {
    editor.missionFileBase = commandTail();
    openDisplay();
    editor.versionSuffix = defaultVersion;
    editor.listCapacity = listSize - 1;
    editor.catalog.fill("");
    editor.missionLevels.fill("");
    editor.secretLevels.fill("");
    editor.secretFrom.fill(0);
    buildCatalog();
    editor.missionName = std::string(defaultTitle) + editor.versionSuffix + ".";
    editor.missionType = defaultType;
    if (editor.missionFileBase.empty())
        editor.missionFileBase = "None";
    else
        loadMission();
    editor.barPane = 1;
    editor.mousePresent = mouseReset();
    redrawScreen();
    runCommandLoop();
}
