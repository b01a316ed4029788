// One save, for tests that kill or fault it from outside (strace): saves
// the bytes of SOURCE as TARGET and prints the save's message, "saved" for
// success, and "kept PATH" for each copy of the old bytes that it left; or
// writes them as a new file. Exit status 0 on success, 1 on a failure, 2 on
// wrong use.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "files/files.h"

int main(int argc, char** argv) {
    // "new TARGET SOURCE": the bytes as a new file (writeNewFile) instead.
    if (argc == 4 && std::string(argv[1]) == "new") {
        std::ifstream in(argv[3], std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        FileError error = writeNewFile(argv[2], bytes);
        std::printf("%s\n", error ? fileErrorMessage(error).c_str() : "saved");
        return error ? 1 : 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s [new] TARGET SOURCE\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    SaveRecord record;
    std::string message = saveTextFile(argv[1], bytes, record);
    std::printf("%s\n", message.empty() ? "saved" : message.c_str());
    for (const std::string& copy : record.keptCopies) std::printf("kept %s\n", copy.c_str());
    return message.empty() ? 0 : 1;
}
