// Numbers as the system reads and writes them. Everybody parses through here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace kyr {

// The number value of a text: leading blanks skipped, then an optional sign,
// digits and one decimal point, read up to the first character that cannot
// continue the number; "&h" followed by hexadecimal digits reads as a
// hexadecimal number. No number gives 0.
double number_value(std::wstring_view text);

// Upper-case hexadecimal without leading zeros ("0" for 0). Negative values
// are written as their 32-bit two's complement.
std::wstring hex_text(std::int64_t value);

// The last `count` characters of zeros followed by the digits: padded on the
// left to a fixed width ("A", 2 is "0A"), cut to the last digits when longer
// ("1F4", 2 is "F4").
std::wstring last_digits(std::wstring_view digits, std::size_t count);

// Plain decimal text of a number: no exponent, no trailing zeros, "." as the
// decimal point ("12", "-1", "2.5").
std::wstring decimal_text(double value);

// Rounds to the nearest integer, halves to the even neighbour.
double round_half_even(double value);

// Signed 16-bit "ANSI code" of a character in the code page: a single-byte
// character gives its byte, a double-byte one lead*256+trail read as int16.
std::int16_t ansi_code(wchar_t ch, CodePage cp);

}  // namespace kyr
