// Line entry: an input field at the cursor, typing echoed, Enter accepts.
// Refused entries are asked for again here, so callers only see accepted ones.
#include <cstdint>

#include "console/backend.h"
#include "console/decimal.h"
#include "console/display.h"

namespace {

// The entry that waits, for the close question and an end against the
// user's will: what is typed counts as unsaved work. Left as it is when a
// ProgramEnd leaves the entry.
std::string openText;
bool saveAfter = false;

constexpr long exponentLimit = 10'000'000;  // far beyond any 16-bit value

enum class Verdict { accepted, refused, overflow };

std::string trimBlanks(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Reads one line of typing. The field ends at the end of its row, so that an
// entry never wraps over the frames below it.
std::string typeLine() {
    int startCol = display.cursorCol;
    std::string typed;
    display.cursorVisible = true;
    display.cursorChanged = true;
    for (;;) {
        openText = typed;
        std::string key = readKey(KeyWait::entry);
        if (key.size() != 1) continue;  // extended keys and idle wake-ups
        auto ch = static_cast<uint8_t>(key[0]);
        if (ch == 13) break;
        if (ch == 8 || ch == 127) {
            if (!typed.empty()) {
                typed.pop_back();
                placeCursor(display.cursorRow, startCol + static_cast<int>(typed.size()));
                writeText(" ");
                placeCursor(display.cursorRow, startCol + static_cast<int>(typed.size()));
            }
        } else if (ch == 27) {
            placeCursor(display.cursorRow, startCol);
            writeText(std::string(typed.size(), ' '));
            placeCursor(display.cursorRow, startCol);
            typed.clear();
        } else if (ch >= 32 && startCol + static_cast<int>(typed.size()) <= screenCols) {
            typed += static_cast<char>(ch);
            writeText(key);
        }
    }
    openText.clear();
    display.cursorVisible = false;
    display.cursorChanged = true;
    lineEnd();
    return typed;
}

void refuse(Verdict verdict) {
    lineEnd();
    if (verdict == Verdict::overflow) writeLine("Overflow");
    writeLine("Redo from start");
}

Verdict parseText(const std::string& typed, std::string& value) {
    std::string text = trimBlanks(typed);
    if (!text.empty() && text[0] == '"') {
        size_t close = text.find('"', 1);
        if (close == std::string::npos) {
            value = text.substr(1);
            return Verdict::accepted;
        }
        if (close + 1 != text.size()) return Verdict::refused;
        value = text.substr(1, close - 1);
        return Verdict::accepted;
    }
    if (text.find(',') != std::string::npos) return Verdict::refused;
    value = text;
    return Verdict::accepted;
}

// One decimal number, the whole text: sign, digits with at most one point,
// an E or D exponent. A fraction is rounded on its digits, half to even, as
// the file reader rounds its numbers.
Verdict parseInteger(const std::string& typed, int16_t& value) {
    std::string text = trimBlanks(typed);
    if (text.empty()) {
        value = 0;
        return Verdict::accepted;
    }
    size_t i = 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    // Significant digits, and how many of them stand before the point.
    std::string digits;
    int typedDigits = 0;
    bool point = false;
    long pointAt = 0;
    for (; i < text.size(); ++i) {
        char ch = text[i];
        if (ch >= '0' && ch <= '9') {
            ++typedDigits;
            if (!digits.empty() || ch != '0')
                digits += ch;
            else if (point)
                --pointAt;  // a zero after the point still shifts it
        } else if (ch == '.' && !point) {
            point = true;
            pointAt += static_cast<long>(digits.size());
        } else {
            break;
        }
    }
    if (!point) pointAt = static_cast<long>(digits.size());
    if (typedDigits == 0) return Verdict::refused;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        ++i;
        bool exponentNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponentNegative = text[i++] == '-';
        int exponentDigits = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++exponentDigits)
            if (exponent < exponentLimit) exponent = exponent * 10 + (text[i] - '0');
        if (exponentDigits == 0) return Verdict::refused;
        if (exponentNegative) exponent = -exponent;
    }
    if (i != text.size()) return Verdict::refused;
    long whole = roundDecimalDigits(digits, pointAt + exponent);
    if (whole > (negative ? -long{INT16_MIN} : long{INT16_MAX})) return Verdict::overflow;
    value = static_cast<int16_t>(negative ? -whole : whole);
    return Verdict::accepted;
}

}  // namespace

std::string enterText() {
    for (;;) {
        std::string value;
        Verdict verdict = parseText(typeLine(), value);
        if (verdict == Verdict::accepted) return value;
        saveAfter = false;
        refuse(verdict);
    }
}

int16_t enterInteger() {
    for (;;) {
        int16_t value = 0;
        Verdict verdict = parseInteger(typeLine(), value);
        if (verdict == Verdict::accepted) return value;
        saveAfter = false;
        refuse(verdict);
    }
}

const std::string& openEntryText() { return openText; }

bool openEntryAsText(std::string& value) { return parseText(openText, value) == Verdict::accepted; }

bool openEntryAsInteger(int16_t& value) { return parseInteger(openText, value) == Verdict::accepted; }

void saveAfterEntry() { saveAfter = true; }

bool takeSaveAfterEntry() {
    bool due = saveAfter;
    saveAfter = false;
    return due;
}
