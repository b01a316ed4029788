// A table case's words as a test name: letters and digits kept, every run of
// anything else one underscore ("Ctrl+Home, Ctrl+End" is Ctrl_Home_Ctrl_End).
#pragma once

#include <string>
#include <string_view>

inline std::string caseName(std::string_view words) {
    std::string name;
    for (char ch : words) {
        bool word = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (word)
            name += ch;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}
