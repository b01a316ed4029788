// Arbitrary bytes as a mission file: the reader takes them, the writer writes
// what it read (as a save does, after the compaction). Neither may reach
// outside the lists; the written mission counts exactly the names it holds;
// and where its texts keep clear of what the format cannot carry, reading the
// written bytes gives the same mission back. No file and no screen: the
// reader and the writer alone.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/editor_state.h"
#include "files/files.h"
#include "mission/mission.h"

namespace {

Mission startMission() {
    Mission mission;
    mission.name = std::string(defaultTitle) + defaultVersion + ".";
    mission.type = defaultType;
    return mission;
}

Mission read(std::string_view bytes) {
    Mission mission = startMission();
    TextInput text;
    openTextBytes(text, bytes);
    if (!readMission(text, mission).empty()) abort();  // bytes in memory never fail
    return mission;
}

bool countsItsNames(const LevelList& list, int16_t count) {
    if (count < 0 || count > listSize) return false;
    for (int i = 0; i < listSize; ++i)
        if (list[i].empty() != (i >= count)) return false;
    return true;
}

bool holdsControlBytes(const std::string& text) {
    return text.find_first_of(std::string("\r\n\x1a\0", 4)) != std::string::npos;
}

bool beginsWithKey(const std::string& text) {
    std::string head = text.substr(0, 11);
    for (char& ch : head)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    return head.rfind("NAME", 0) == 0 || head.rfind("TYPE", 0) == 0 || head.rfind("NUM_LEVELS", 0) == 0 ||
           head.rfind("NUM_SECRETS", 0) == 0;
}

// The texts that a file carries unchanged: no line end or end mark in them,
// nothing that the reader trims, cuts or takes for a key.
bool survivesTheFile(const Mission& m) {
    for (const std::string* value : {&m.name, &m.type}) {
        if (holdsControlBytes(*value) || value->find_first_of(";\t") != std::string::npos) return false;
        if (!value->empty() && (value->front() == ' ' || value->back() == ' ')) return false;
    }
    for (int i = 0; i < m.numLevels; ++i) {
        const std::string& name = m.levels[i];
        if (holdsControlBytes(name) || name.find_first_of(";\t") != std::string::npos || name.front() == ' ' ||
            beginsWithKey(name))
            return false;
    }
    for (int i = 0; i < m.numSecrets; ++i) {
        const std::string& name = m.secrets[i];
        if (holdsControlBytes(name) || name.find(',') != std::string::npos || beginsWithKey(name)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Mission mission = read(std::string_view(reinterpret_cast<const char*>(data), size));
    compactMission(mission);
    if (!countsItsNames(mission.levels, mission.numLevels)) abort();
    if (!countsItsNames(mission.secrets, mission.numSecrets)) abort();
    std::string bytes = missionBytes(mission, defaultVersion);
    if (!survivesTheFile(mission)) return 0;

    // Past the counts both hold empty slots only (the reader fills counted
    // slots alone), so the counted ones are all there is to compare.
    Mission back = read(bytes);
    if (back.name != mission.name || back.type != mission.type || back.numLevels != mission.numLevels ||
        back.numSecrets != mission.numSecrets)
        abort();
    for (int i = 0; i < mission.numLevels; ++i)
        if (back.levels[i] != mission.levels[i]) abort();
    for (int i = 0; i < mission.numSecrets; ++i)
        if (back.secrets[i] != mission.secrets[i] || back.from[i] != mission.from[i]) abort();
    return 0;
}
