/*
 * Turns wide text into a quoted L"..." string in UTF-8 for test messages. printed_wide_text reads
 * each wchar_t as an unsigned 32-bit value and, where wchar_t is two bytes, joins a surrogate pair
 * into one value. Each value then goes to append_character, which either writes an escape or
 * passes the value to append_utf8. print_wide_text and print_wide_pointer write that string to a
 * stream, and the pointer form puts the address first.
 */
#include "tests/support/wide_text_printer.h"

#include <cstdint>
#include <ostream>

namespace kyr::test_support {

namespace {

// Writes exactly `digits` uppercase hex digits, most significant first, and drops any higher bits:
// 0x1F with 2 digits gives '1' at shift 4, then 'F' at shift 0.
void append_hex(std::string& out, std::uint32_t value, int digits) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

// Picks 1 to 4 bytes by range. For example, 0x4E0A is below 0x10000, so it becomes E4 B8 8A.
// Surrogates and values above 0x10FFFF never get here, because append_character escapes them
// first.
void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_high_surrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(std::uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void append_character(std::string& out, std::uint32_t c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  if (c < 0x20 || c == 0x7F) {
    out += "\\x";
    append_hex(out, c, 2);
  } else if (c >= 0xDC80 && c <= 0xDCFF) {
    out += "\\x";
    append_hex(out, c - 0xDC00, 2);
  } else if ((c >= 0x80 && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF)) {
    out += "\\u";
    append_hex(out, c, 4);
  } else if (c > 0x10FFFF) {
    out += "\\U";
    append_hex(out, c, 8);
  } else {
    append_utf8(out, c);
  }
}

}  // namespace

std::string printed_wide_text(std::wstring_view text) {
  std::string out = "L\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // wchar_t may be signed: a negative one is no character, printed as
    // its bits.
    std::uint32_t c = static_cast<std::uint32_t>(text[i]);
    // Where wchar_t is UTF-16, a surrogate pair is one character; a low
    // surrogate alone stays an undecoded byte.
    if constexpr (sizeof(wchar_t) == 2) {
      // Drops the sign extension of a negative 16-bit wchar_t, so -1 becomes 0xFFFF rather than
      // 0xFFFFFFFF.
      c &= 0xFFFF;
      if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(static_cast<std::uint16_t>(text[i + 1]))) {
        // Consumes the low surrogate via ++i. D83D followed by DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint16_t>(text[++i]) - 0xDC00);
      }
    }
    append_character(out, c);
  }
  out += '"';
  return out;
}

void print_wide_text(std::wstring_view text, std::ostream* os) { *os << printed_wide_text(text); }

void print_wide_pointer(const wchar_t* text, std::ostream* os) {
  // A null pointer is printed as NULL without being read. Otherwise the text is read up to its
  // terminating zero.
  if (text == nullptr) {
    *os << "NULL";
    return;
  }
  *os << static_cast<const void*>(text) << " pointing to " << printed_wide_text(text);
}

}  // namespace kyr::test_support
