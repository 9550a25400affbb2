/*
 * Reads and writes numbers as text. number_value turns decimal or "&h" hexadecimal text into a
 * double; hex_text, last_digits and decimal_text turn numbers back into text of a fixed form;
 * round_half_even rounds to integers; ansi_code maps a character to its code through encode. The
 * functions share no state. number_value and decimal_text work on plain ASCII buffers through
 * from_chars and to_chars, so the locale never changes their results.
 */
#include "platform/numbers.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace kyr {
namespace {

bool is_blank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// -1 marks a character that is no hexadecimal digit, and it ends hex_value's loop.
int hex_digit_value(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Reads digits up to the first character that is no hexadecimal digit, so "1Fz" gives 31 and an
// empty view gives 0.
double hex_value(std::wstring_view digits) {
  double value = 0;
  for (wchar_t c : digits) {
    const int d = hex_digit_value(c);
    if (d < 0) break;
    value = value * 16 + d;
  }
  return value;
}

}  // namespace

double number_value(std::wstring_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  // The &h prefix is checked after the blanks but before any sign, so " &hff" gives 255, while
  // "-&hff" reads no digits and gives 0.
  if (text.size() - i >= 2 && text[i] == L'&' && (text[i + 1] == L'h' || text[i + 1] == L'H'))
    return hex_value(text.substr(i + 2));

  // Copy the number's characters to plain ASCII for from_chars, which, unlike
  // strtod, does not depend on the locale the window toolkit may have set.
  std::string number;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  bool seen_point = false;
  bool seen_digit = false;
  bool nonzero_before_point = false;
  for (; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (is_digit(c)) {
      seen_digit = true;
      // nonzero_before_point is what later tells an overflow apart from an underflow when
      // from_chars reports out of range.
      if (!seen_point && c != L'0') nonzero_before_point = true;
      number += static_cast<char>(c);
    } else if (c == L'.' && !seen_point) {
      seen_point = true;
      number += '.';
    } else {
      break;
    }
  }
  if (!seen_digit) return 0;

  double value = 0;
  // number holds only digits and at most one point (" -3.5x" gives "3.5"), so from_chars never
  // sees a sign or an exponent.
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  // Out of range with a nonzero integer part means too large and clamps to DBL_MAX; otherwise the
  // value was too small, as with hundreds of zeros after the point, and becomes 0.
  if (error == std::errc::result_out_of_range) value = nonzero_before_point ? DBL_MAX : 0;
  if (value == 0) return 0;  // never -0
  return negative ? -value : value;
}

std::wstring hex_text(std::int64_t value) {
  auto bits = static_cast<std::uint64_t>(value);
  // Negative values keep only their low 32 bits, so -1 gives FFFFFFFF, while positive values are
  // written in full.
  if (value < 0) bits = static_cast<std::uint32_t>(value);
  if (bits == 0) return L"0";
  std::wstring text;
  // Each pass takes the lowest four bits and puts their digit in front: 500 gives 4, F and 1 in
  // turn, so "1F4".
  for (; bits != 0; bits >>= 4) text.insert(text.begin(), L"0123456789ABCDEF"[bits & 0xF]);
  return text;
}

std::wstring last_digits(std::wstring_view digits, std::size_t count) {
  std::wstring padded(count, L'0');
  padded += digits;
  // padded is always at least count long, so the start of substr never underflows; a count of 0
  // gives an empty text.
  return padded.substr(padded.size() - count);
}

std::wstring decimal_text(double value) {
  // Non-finite values never come out of number_value or the callers' sums.
  if (!std::isfinite(value) || value == 0) return L"0";

  // Fifteen significant digits, as the system's own number-to-text did, so
  // that binary noise (0.1 + 0.2) does not show.
  char buffer[64];
  // In scientific form, precision 14 means one digit before the point and fourteen after it,
  // fifteen significant digits in all.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                    std::chars_format::scientific, 14);
  const std::string scientific(buffer, result.ptr);  // "d.ddddddddddddddde+XX"
  const auto e_pos = scientific.find('e');
  // Drops the point at index 1 to keep only the significant digits.
  std::string digits = scientific.substr(0, 1) + scientific.substr(2, e_pos - 2);
  const int exponent = std::atoi(scientific.c_str() + e_pos + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string text;
  // For 0.1 + 0.2, "3.00000000000000e-01" trims to the digits "3" with exponent -1 and gives
  // "0.3"; 1234.5 gives the digits "12345" with exponent 3, which the last branch turns into
  // "1234.5".
  if (exponent < 0) {
    text = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
    text = digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    text = digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
           digits.substr(static_cast<std::size_t>(exponent) + 1);
  }
  if (value < 0) text.insert(text.begin(), '-');
  return std::wstring(text.begin(), text.end());
}

double round_half_even(double value) {
  if (!std::isfinite(value)) return value;
  const double floor_value = std::floor(value);
  const double fraction = value - floor_value;
  double rounded = floor_value;
  if (fraction > 0.5) {
    rounded = floor_value + 1;
  } else if (fraction == 0.5) {
    // At an exact half the even neighbour wins: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3, fmod
    // -1) gives -2.
    rounded = std::fmod(floor_value, 2.0) == 0 ? floor_value : floor_value + 1;
  }
  // Turns a negative zero, such as the one -0.0 gives, into 0.0.
  return rounded == 0 ? 0.0 : rounded;
}

std::int16_t ansi_code(wchar_t ch, CodePage cp) {
  // ASCII comes back unchanged, without calling encode.
  if (ch >= 0 && ch < 0x80) return static_cast<std::int16_t>(ch);
  const std::string bytes = encode(std::wstring_view(&ch, 1), cp);
  if (bytes.size() == 1) return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[0]));
  // The lead byte goes into the high half, so a lead of 0x80 or above makes the int16 negative:
  // the bytes B0 A1 give 0xB0A1, which reads as -20319.
  const auto code = static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[0]) << 8) |
                                               static_cast<unsigned char>(bytes[1]));
  return static_cast<std::int16_t>(code);
}

}  // namespace kyr
