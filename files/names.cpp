// Names between the editor and the system: the editor's texts are code page
// 437 bytes, the system's names are in the locale's character set. Under a
// UTF-8 locale a name is converted character by character, both ways, each
// byte as the glyph the screen shows for it, and a name that has no form on
// the other side is none; under any other (C, POSIX) the bytes are the name
// as they are.
#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "console/cp437.h"
#include "console/utf8.h"
#include "files/files.h"
#include "files/posix.h"

namespace {

enum class CharacterSet { unknown, utf8, bytes };
CharacterSet nameSet = CharacterSet::unknown;

bool localeIsUtf8() {
    if (nameSet == CharacterSet::unknown) setNameLocale("");
    return nameSet == CharacterSet::utf8;
}

// The editor's byte of the system's character at `at`, which moves past it:
// -1 for what has none (bytes that are not UTF-8 among them).
int nextNameByte(std::string_view system, size_t& at) {
    if (!localeIsUtf8()) return static_cast<unsigned char>(system[at++]);
    char32_t ch = 0;
    if (nextUtf8(system, at, ch)) return cp437NameByte(ch);
    ++at;
    return -1;
}

}  // namespace

// Looked up on its own, not set for the process: a window's toolkit would
// take the process's locale for its own texts.
void setNameLocale(const char* locale) {
    locale_t found = newlocale(LC_CTYPE_MASK, locale, static_cast<locale_t>(0));
    nameSet =
        found && std::strcmp(nl_langinfo_l(CODESET, found), "UTF-8") == 0 ? CharacterSet::utf8 : CharacterSet::bytes;
    if (found) freelocale(found);
}

bool systemName(std::string_view name, std::string& system) {
    system.clear();
    if (name.find('\0') != std::string_view::npos) return false;
    if (!localeIsUtf8()) {
        system.assign(name);
        return true;
    }
    for (char byte : name) appendUtf8(system, cp437NameCharacter(static_cast<unsigned char>(byte)));
    return true;
}

bool editorName(std::string_view system, std::string& name) {
    name.clear();
    for (size_t at = 0; at < system.size();) {
        int byte = nextNameByte(system, at);
        if (byte <= 0) {
            name.clear();
            return false;
        }
        name += static_cast<char>(byte);
    }
    return true;
}

std::string shownSystemPath(std::string_view system) {
    std::string shown;
    for (size_t at = 0; at < system.size();) {
        int byte = nextNameByte(system, at);
        shown += byte <= 0 ? '?' : static_cast<char>(byte);
    }
    return shown;
}
