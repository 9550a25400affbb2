/*
 * Reads and prints signed 64-bit numbers in a given base: parsing builds an unsigned magnitude
 * against a limit that depends on the sign, and printing takes digits off the low end of the
 * magnitude.
 */
#include "sim/model/forth_number.h"

#include <limits>

namespace kyrsim {

namespace {

// Letters of either case count from 10, and any other character maps to 99, which no base reaches,
// so the caller's digit test rejects it.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 99;
}

}  // namespace

std::optional<std::int64_t> parse_forth_number(std::string_view word, int base) {
  const bool negative = !word.empty() && word.front() == '-';
  if (negative) word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  // Accumulate the magnitude unsigned so that the most negative value fits.
  const std::uint64_t limit =
      negative ? std::uint64_t{1} << 63 : std::uint64_t{std::numeric_limits<std::int64_t>::max()};
  std::uint64_t magnitude = 0;
  for (char c : word) {
    const int digit = digit_value(c);
    if (digit >= base) return std::nullopt;
    // The test comes before the multiplication, so the value never passes the limit: in base 10,
    // "9223372036854775808" is refused while "-9223372036854775808" passes, because only the
    // negative limit is 2^63.
    if (magnitude > (limit - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base)) {
      return std::nullopt;
    }
    magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  // Negating the magnitude in two's complement turns 2^63 into the most negative value.
  return static_cast<std::int64_t>(~magnitude + 1);
}

std::string forth_number_text(std::int64_t value, int base) {
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) magnitude = ~magnitude + 1;
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789ABCDEF"[magnitude % static_cast<std::uint64_t>(base)]);
    magnitude /= static_cast<std::uint64_t>(base);
  } while (magnitude != 0);
  if (value < 0) digits.insert(digits.begin(), '-');
  return digits;
}

}  // namespace kyrsim
