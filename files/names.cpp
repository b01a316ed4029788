// Names between the editor and the system: the editor's texts are code page
// 437 bytes, the system's names are in the locale's character set. Under a
// UTF-8 locale a name is converted character by character, both ways, and a
// name that has no form on the other side is none; under any other (C,
// POSIX) the bytes are the name as they are.
#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "console/cp437.h"
#include "console/utf8.h"
#include "files/files.h"

namespace {

enum class CharacterSet { unknown, utf8, bytes };
CharacterSet nameSet = CharacterSet::unknown;

bool localeIsUtf8() {
    if (nameSet == CharacterSet::unknown) setNameLocale("");
    return nameSet == CharacterSet::utf8;
}

// ASCII stands for itself, control codes included, as it did on the PC's
// file systems; the upper half is the code page's.
char32_t nameCharacter(unsigned char byte) { return byte < 0x80 ? byte : cp437ToUnicode(byte); }

int nameByte(char32_t ch) { return ch < 0x80 ? static_cast<int>(ch) : unicodeToCp437(ch); }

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
    if (!localeIsUtf8()) {
        system.assign(name);
        return true;
    }
    for (char byte : name) appendUtf8(system, nameCharacter(static_cast<unsigned char>(byte)));
    return true;
}

bool editorName(std::string_view system, std::string& name) {
    name.clear();
    if (!localeIsUtf8()) {
        name.assign(system);
        return true;
    }
    for (size_t at = 0; at < system.size();) {
        char32_t ch = 0;
        int byte = nextUtf8(system, at, ch) ? nameByte(ch) : -1;
        if (byte < 0) {
            name.clear();
            return false;
        }
        name += static_cast<char>(byte);
    }
    return true;
}
