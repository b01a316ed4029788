/*
 * Builds the whole part digit by digit, then settles the rounding from the first dropped digit
 * and, when that is a 5, from what follows it.
 */
#include "console/decimal.h"

long roundDecimalDigits(std::string_view digits, long point) {
    if (digits.empty()) return 0;
    // Six whole digits or more, rounding aside, are past the limit.
    if (point > 5) return decimalTooLarge;
    auto count = static_cast<long>(digits.size());
    long whole = 0;
    for (long k = 0; k < point; ++k) whole = whole * 10 + (k < count ? digits[k] - '0' : 0);
    bool up = false;
    if (point >= 0 && point < count) {
        char first = digits[point];
        if (first > '5') {
            up = true;
        } else if (first == '5') {
            // "25" with point 1 is an exact tie and stays 2; "35" becomes 4, and "251" becomes 3.
            bool beyondHalf = digits.find_first_not_of('0', point + 1) != std::string_view::npos;
            up = beyondHalf || whole % 2 == 1;
        }
    }
    whole += up ? 1 : 0;
    return whole > 99'999 ? decimalTooLarge : whole;
}
