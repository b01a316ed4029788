// Numbers as mission files give them. The value is worked out on the digits
// themselves, so that rounding is exact and no length of digits or size of
// exponent can overflow anything.
#include <string>

#include "console/decimal.h"
#include "mission/mission.h"

namespace {

constexpr long exponentLimit = 10'000'000;  // far beyond any 16-bit value

bool isSkipped(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

int digitValue(char ch, int base) {
    int value = base;
    if (ch >= '0' && ch <= '9') value = ch - '0';
    if (ch >= 'A' && ch <= 'F') value = ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') value = ch - 'a' + 10;
    return value < base ? value : -1;
}

// The digits after "&H", "&O" or "&"; no blank may stand among them.
int16_t readRadixNumber(std::string_view text, size_t i, int base, bool& sawDigit) {
    long value = 0;
    for (; i < text.size(); ++i) {
        int digit = digitValue(text[i], base);
        if (digit < 0) break;
        sawDigit = true;
        value = value * base + digit;
        if (value > INT16_MAX) return INT16_MAX;
    }
    return static_cast<int16_t>(value);
}

}  // namespace

int16_t readNumber(std::string_view text) {
    bool sawDigit;
    return readNumber(text, sawDigit);
}

int16_t readNumber(std::string_view text, bool& sawDigit) {
    sawDigit = false;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    if (i < text.size() && text[i] == '&') {
        char kind = i + 1 < text.size() ? text[i + 1] : 0;
        if (kind == 'H' || kind == 'h') return readRadixNumber(text, i + 2, 16, sawDigit);
        if (kind == 'O' || kind == 'o') return readRadixNumber(text, i + 2, 8, sawDigit);
        return readRadixNumber(text, i + 1, 8, sawDigit);
    }

    auto skip = [&] {
        while (i < text.size() && isSkipped(text[i])) ++i;
    };
    i = 0;
    skip();
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    // Significant digits, and how many of them stand before the point.
    std::string digits;
    bool seenPoint = false;
    long pointAt = 0;
    for (;; ++i) {
        skip();
        if (i >= text.size()) break;
        char ch = text[i];
        if (isDigit(ch)) {
            sawDigit = true;
            if (digits.empty() && ch == '0') {
                if (seenPoint) --pointAt;  // a zero after the point still shifts it
                continue;
            }
            digits.push_back(ch);
        } else if (ch == '.' && !seenPoint) {
            seenPoint = true;
            pointAt = static_cast<long>(digits.size());
        } else {
            break;
        }
    }
    if (!seenPoint) pointAt = static_cast<long>(digits.size());

    long exponent = 0;
    skip();
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        ++i;
        skip();
        bool exponentNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponentNegative = text[i++] == '-';
        for (;; ++i) {
            skip();
            if (i >= text.size() || !isDigit(text[i])) break;
            if (exponent < exponentLimit) exponent = exponent * 10 + (text[i] - '0');
        }
        if (exponentNegative) exponent = -exponent;
    }
    if (digits.empty()) return 0;

    // The value is digits[0 .. point) . digits[point ..), zeros standing in
    // for digits beyond either end.
    long whole = roundDecimalDigits(digits, pointAt + exponent);
    if (whole == decimalTooLarge) return negative ? INT16_MIN : INT16_MAX;
    return clamp16(negative ? -whole : whole);
}
