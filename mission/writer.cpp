// The mission file writer: the lists are compacted, then written in the one
// canonical layout.
#include <array>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/files.h"
#include "core/editor_state.h"
#include "mission/mission.h"
#include "screen/screen.h"

namespace {

constexpr const char* contactAddress = "missions@example.org";
constexpr int lastSlot = listSize - 1;

std::string countForm(int16_t count) { return count >= 0 ? " " + std::to_string(count) : std::to_string(count); }

// A save keeps every name the panes show: a count that falls short of the
// last filled slot grows to reach it, one past the lists shrinks to them, and
// one below zero means no slots at all. The compaction then leaves exactly
// the filled slots counted, so the count line always matches its lines.
int16_t countCoveringNames(const LevelList& list, int16_t count) {
    int last = lastSlot;
    while (last >= 0 && list[last].empty()) --last;
    if (count < last + 1) count = static_cast<int16_t>(last + 1);
    return count > listSize ? static_cast<int16_t>(listSize) : count;
}

// The exchanges stop at the last slot: a count at or past the lists' end must
// not carry them beyond it, and slots past the lists hold nothing to remove.
void compactLevels(LevelList& levels, int16_t& count) {
    if (count > listSize) count = listSize;
    int i = 0;
    while (i < count) {
        if (levels[i].empty()) {
            for (int j = i; j <= count && j < lastSlot; ++j) std::swap(levels[j], levels[j + 1]);
            --count;
        } else {
            ++i;
        }
    }
}

void compactSecrets(LevelList& secrets, std::array<int16_t, listSize>& from, int16_t& count) {
    if (count > listSize) count = listSize;
    int i = 0;
    while (i < count) {
        if (secrets[i].empty()) {
            --count;
            for (int j = i; j <= count && j < lastSlot; ++j) {
                std::swap(secrets[j], secrets[j + 1]);
                std::swap(from[j], from[j + 1]);
            }
        } else {
            ++i;
        }
    }
}

void addLine(std::string& bytes, std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    bytes.append(a).append(b).append(c).append("\r\n");
}

}  // namespace

void compactMissionList() { compactLevels(editor.missionLevels, editor.numLevels); }

void compactSecretList() { compactSecrets(editor.secretLevels, editor.secretFrom, editor.numSecrets); }

std::string missionBytes(const Mission& mission, const std::string& versionSuffix) {
    std::string bytes;
    size_t size = mission.name.size() + mission.type.size() + 200;
    for (int k = 0; k < mission.numLevels && k < listSize; ++k) size += mission.levels[k].size() + 6;
    for (int k = 0; k < mission.numSecrets && k < listSize; ++k) size += mission.secrets[k].size() + 14;
    bytes.reserve(size);
    addLine(bytes, "name = ", mission.name);
    addLine(bytes, "type = ", mission.type);
    addLine(bytes, "num_levels =", countForm(mission.numLevels));
    for (int k = 0; k < mission.numLevels && k < listSize; ++k) addLine(bytes, mission.levels[k], ".rdl");
    if (mission.numSecrets > 0) {
        addLine(bytes, "num_secrets =", countForm(mission.numSecrets));
        for (int k = 0; k < mission.numSecrets && k < listSize; ++k)
            addLine(bytes, mission.secrets[k], ".rdl,", std::to_string(mission.from[k]));
    }
    addLine(bytes, ";This MSN file was created using Vornacle by Pelmora (", contactAddress, ")" + versionSuffix);
    return bytes;
}

void saveMission() {
    // The save works on a copy: a save that fails leaves the lists, the
    // counts and the name as they were.
    std::string typedBase = editor.missionFileBase;
    stripMissionExtension();
    const std::string& base = editor.missionFileBase;
    std::string failure;
    try {
        Mission mission = heldMission();
        mission.numLevels = countCoveringNames(mission.levels, mission.numLevels);
        mission.numSecrets = countCoveringNames(mission.secrets, mission.numSecrets);
        compactLevels(mission.levels, mission.numLevels);
        if (mission.numSecrets > 0) compactSecrets(mission.secrets, mission.from, mission.numSecrets);
        // "dir/" or an extension alone would make a file with no name at all.
        if (base.empty() || base.back() == '/')
            failure = "Bad file name";
        else
            failure = saveTextFile(base + ".msn", missionBytes(mission, editor.versionSuffix));
        if (failure.empty()) holdMission(std::move(mission));
    } catch (...) {
        editor.missionFileBase = typedBase;
        throw;
    }
    if (!failure.empty()) {
        editor.missionFileBase = typedBase;
        throw Failure{failure};
    }
    redrawScreen();
}
