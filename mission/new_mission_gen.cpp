// Writes the file of a new mission as the editor saves it (its title, its
// type, no levels) at build time: the template that Windows' New menu copies.
//   msnedit_new_mission_gen FILE
#include <cstdio>
#include <string>

#include "core/editor_state.h"
#include "mission/mission.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: msnedit_new_mission_gen FILE\n");
        return 2;
    }
    Mission mission;
    mission.name = std::string(defaultTitle) + defaultVersion + ".";
    mission.type = defaultType;
    std::string bytes = missionBytes(mission, defaultVersion);
    FILE* out = std::fopen(argv[1], "wb");
    bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out && std::fclose(out) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "msnedit_new_mission_gen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
