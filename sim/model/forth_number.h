// Numbers as the terminal's Forth reads and prints them: in its current base
// (10 or 16), signed, upper-case digits. These are the terminal's rules, not
// the PC's (the PC's own number texts live in platform/numbers.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kyrsim {

// A word read as a number: an optional "-", then at least one digit of the
// base (hexadecimal digits in either case). Anything else, or a value that
// does not fit 64 bits, is not a number.
std::optional<std::int64_t> parse_forth_number(std::string_view word, int base);

// The digits "." prints: "-" for a negative value, then the magnitude in the
// base, upper case, no leading zeros (no trailing space).
std::string forth_number_text(std::int64_t value, int base);

}  // namespace kyrsim
