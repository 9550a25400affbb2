// Whether the terminal reads a line as the PC meant it, judged on the bytes
// that go out.
//
// The terminal ends a line at CR (and the line is lost past a 00 or an LF),
// stores the text of an F>> line up to the first 7F with a one-byte count,
// and reads the text of MSG> and FI> up to the first byte 60, "`". None of
// these bytes has an escape, and a double-byte character may carry one as
// its second byte (GBK 竊 B8 60, Big5 注 AA 60). A value that puts one of them
// where it does not belong hands the rest of its line to the interpreter as
// Forth, so the whole update is checked before its first line is sent.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/text.h"
#include "sysupdate/update_lines.h"

namespace kyr::sysupdate {

// What makes the terminal read a line otherwise than the PC meant it.
struct LineFault {
  enum class Kind {
    nul,              // 00 anywhere
    line_feed,        // 0A anywhere
    carriage_return,  // 0D anywhere: the line ends there
    delete_byte,      // 7F, except the one that closes an F>> line
    backquote,        // 60 other than the end of a MSG> or FI> text
    unclosed,         // an F>> line without its 7F, a MSG> or FI> text without its "`"
    too_long,         // an F>> text over 255 bytes
  };
  Kind kind;
  // The byte concerned: the first of its kind; for backquote the 60 at which
  // the terminal ends the text early (the stray one when no text precedes
  // it); for too_long the first byte past the 255th of the text.
  std::size_t at;

  bool operator==(const LineFault&) const = default;
};

// The longest text an F>> line stores.
inline constexpr std::size_t kMaxStoredText = 255;

// The first fault of one line's bytes (without its CR), or nothing when the
// terminal reads it as meant. `stored_line`: the line is "F>> " + text + 7F
// + " ECHO", whose text the terminal stores rather than runs; form texts in
// it (S>, V>, O>) run to the end of the text, so a 60 there is text.
std::optional<LineFault> line_fault(std::string_view line, bool stored_line);

// Whether a compiled line is one that F>> stores.
bool is_stored_line(std::wstring_view text);

// Encodes every line as it will be sent and throws RefusedValue for the
// first one with a fault, naming the value it came from and, for a 60 that
// is the second byte of a double-byte character, that character.
void check_lines(const UpdateLines& lines, CodePage cp);

}  // namespace kyr::sysupdate
