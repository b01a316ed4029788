// The mission file writer: the lists are compacted, then written in the one
// canonical layout.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "mission/mission.h"

namespace {

constexpr const char* contactAddress = "missions@example.org";
constexpr int lastSlot = listSize - 1;

std::string countForm(int16_t count) { return count >= 0 ? ' ' + std::to_string(count) : std::to_string(count); }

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

using SlotOrder = std::array<int, listSize>;

// Where each slot's entry goes when the empty slots among the first count
// are removed by exchanges: each removal carries the empty entry, step by
// step, up to the first riders slots past the count (two for the mission
// list, one for the secret list), so that the entries between move down one
// place. Done step by step that is quadratic; in one pass: the names keep
// their order, the riders follow them, and the removed entries stand after
// these, the first removed last. Near the end of the lists the exchanges stop
// at the last slot, which makes removed entries riders: those few removals
// are done step by step.
SlotOrder compactionOrder(const LevelList& names, int16_t& count, int riders) {
    SlotOrder order;
    for (int k = 0; k < listSize; ++k) order[k] = k;
    if (count > listSize) count = listSize;
    int i = 0;
    while (i < count && count - 1 + riders > lastSlot) {
        if (names[order[i]].empty()) {
            std::rotate(order.begin() + i, order.begin() + i + 1, order.end());
            --count;
        } else {
            ++i;
        }
    }
    if (i >= count) return order;
    SlotOrder after = order;
    int kept = i;
    int removed = 0;
    int last = count - 1 + riders;  // the last slot that the exchanges reach
    for (int k = i; k < count; ++k) {
        if (!names[order[k]].empty())
            after[kept++] = order[k];
        else
            after[last - removed++] = order[k];
    }
    for (int r = 0; r < riders; ++r) after[kept + r] = order[count + r];
    count = static_cast<int16_t>(kept);
    return after;
}

template <typename Slots>
void reorder(Slots& slots, const SlotOrder& order) {
    bool moves = false;
    for (int k = 0; k < listSize && !moves; ++k) moves = order[k] != k;
    if (!moves) return;
    Slots moved;
    for (int k = 0; k < listSize; ++k) moved[k] = std::move(slots[order[k]]);
    slots = std::move(moved);
}

void addLine(std::string& bytes, std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    bytes.append(a).append(b).append(c).append("\r\n");
}

}  // namespace

void compactLevels(LevelList& levels, int16_t& count) {
    if (count <= 0) return;
    reorder(levels, compactionOrder(levels, count, 2));
}

void compactSecrets(LevelList& secrets, std::array<int16_t, listSize>& from, int16_t& count) {
    if (count <= 0) return;
    SlotOrder order = compactionOrder(secrets, count, 1);
    reorder(secrets, order);
    reorder(from, order);
}

void compactMission(Mission& mission) {
    mission.numLevels = countCoveringNames(mission.levels, mission.numLevels);
    mission.numSecrets = countCoveringNames(mission.secrets, mission.numSecrets);
    compactLevels(mission.levels, mission.numLevels);
    if (mission.numSecrets > 0) compactSecrets(mission.secrets, mission.from, mission.numSecrets);
}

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
