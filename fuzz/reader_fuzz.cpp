// Arbitrary bytes as a mission file: the reader takes them, the writer saves
// what it read. Neither may reach outside the lists; the saved mission counts
// exactly the names it holds; and where its texts keep clear of what the
// format cannot carry, reading the saved file gives the same mission back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/headless/headless.h"
#include "core/editor_state.h"
#include "mission/mission.h"

namespace {

void freshMission(const char* base) {
    editor = EditorState{};
    headlessReset();
    editor.listCapacity = listSize - 1;
    editor.versionSuffix = defaultVersion;
    editor.missionName = defaultTitle;
    editor.missionType = defaultType;
    editor.missionFileBase = base;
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
bool survivesTheFile() {
    for (const std::string* value : {&editor.missionName, &editor.missionType}) {
        if (holdsControlBytes(*value) || value->find_first_of(";\t") != std::string::npos) return false;
        if (!value->empty() && (value->front() == ' ' || value->back() == ' ')) return false;
    }
    for (int i = 0; i < editor.numLevels; ++i) {
        const std::string& name = editor.missionLevels[i];
        if (holdsControlBytes(name) || name.find_first_of(";\t") != std::string::npos || name.front() == ' ' ||
            beginsWithKey(name))
            return false;
    }
    for (int i = 0; i < editor.numSecrets; ++i) {
        const std::string& name = editor.secretLevels[i];
        if (holdsControlBytes(name) || name.find(',') != std::string::npos || beginsWithKey(name)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
    std::string dir = std::string(base) + "/msnedit-fuzz-XXXXXX";
    if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = fopen("FUZZ.MSN", "wb");
    if (!file || fwrite(data, 1, size, file) != size || fclose(file) != 0) abort();
    try {
        freshMission("fuzz");  // found without regard to case
        loadMission();
        editor.missionFileBase = "saved";
        saveMission();
    } catch (const ProgramEnd&) {
        abort();  // a readable file and a writable directory: no failure is due
    }
    if (!countsItsNames(editor.missionLevels, editor.numLevels)) abort();
    if (!countsItsNames(editor.secretLevels, editor.numSecrets)) abort();
    if (!survivesTheFile()) return 0;

    EditorState saved = editor;
    try {
        freshMission("saved");
        loadMission();
    } catch (const ProgramEnd&) {
        abort();
    }
    if (editor.missionName != saved.missionName || editor.missionType != saved.missionType ||
        editor.numLevels != saved.numLevels || editor.numSecrets != saved.numSecrets ||
        editor.missionLevels != saved.missionLevels || editor.secretLevels != saved.secretLevels)
        abort();
    for (int i = 0; i < saved.numSecrets; ++i)
        if (editor.secretFrom[i] != saved.secretFrom[i]) abort();
    return 0;
}
