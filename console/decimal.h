// Decimal numbers worked out on their digits: the rounding that the line
// entry and the mission reader share, whatever grammar each reads. Exact for
// any length of digits, which a double is not.
#pragma once

#include <string_view>

// The significant digits of a decimal number (no leading zeros) and the
// place of its point among them: point digits stand before it, and the
// point may lie before the first digit (negative) or past the last. The
// magnitude rounded to a whole number, half to even; anything above 99,999
// gives decimalTooLarge, which is beyond every 16-bit value.
inline constexpr long decimalTooLarge = 100'000;
long roundDecimalDigits(std::string_view digits, long point);
