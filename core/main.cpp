// The program's entry: options, the command tail, and the one way out.
#include <cstdio>
#include <cstring>

#include "console/backend.h"
#include "core/core.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: %s [MISSION]\nEdit a mission file (.msn) in the current directory.\n", programName);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", programName, programVersion);
        return 0;
    }
    setCommandLine(argc, argv, 1);
    int status = 0;
    try {
        startEditor();
    } catch (const ProgramEnd& end) {
        backendClose();
        if (!end.message.empty()) std::fprintf(stderr, "%s: %s\n", programName, end.message.c_str());
        status = end.status;
    }
    backendClose();
    return status;
}
