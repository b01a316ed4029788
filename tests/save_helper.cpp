// One save, for tests that kill or fault it from outside (strace): saves
// the bytes of SOURCE as TARGET and prints the save's message, "saved" for
// success, and "kept PATH" for each copy of the old bytes that it left. Exit status 0 on success, 1 on a failure, 2 on
// wrong use.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "files/files.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TARGET SOURCE\n", argv[0]);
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
