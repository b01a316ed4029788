// Writing expected screens in readable text: the box glyphs the editor uses,
// turned into their CP437 bytes.
#pragma once

#include <string>

inline std::string toCp437(const std::string& utf8) {
    static const struct {
        const char* glyph;
        char byte;
    } boxes[] = {{"╔", char(201)}, {"═", char(205)}, {"╗", char(187)}, {"║", char(186)},
                 {"╠", char(204)}, {"╣", char(185)}, {"╚", char(200)}, {"╝", char(188)}};
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        bool matched = false;
        for (const auto& box : boxes) {
            std::string g = box.glyph;
            if (utf8.compare(i, g.size(), g) == 0) {
                out += box.byte;
                i += g.size();
                matched = true;
                break;
            }
        }
        if (!matched) out += utf8[i++];
    }
    return out;
}
