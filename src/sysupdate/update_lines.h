// The system update is compiled first, into the lines it will send, and then
// sent. Compiling is pure (settings texts in, lines out), so a bad value stops
// the run before the terminal hears anything.
#pragma once

#include <string>
#include <vector>

namespace kyr::sysupdate {

// What the sender does after writing a line (and its CR).
enum class Then {
  acknowledgement,  // wait for the terminal's "%"
  pause,            // the first half of a two-line definition: 300 ms, nothing read
};

// The settings value a line carries, as the site knows it, so that a line
// the terminal would misread can be traced to what to mend.
struct LineSource {
  std::wstring file;  // "sys.ini", "FRM3.ini", ...
  std::wstring key;   // "[Message] 5", "[Form] TXT02", "appendix line 4", ...
  std::wstring value;
};

struct UpdateLine {
  std::wstring text;  // without the CR
  Then then = Then::acknowledgement;
  LineSource source = {};  // empty for the update's own fixed lines

  // Two lines are the same when they send and wait alike.
  bool operator==(const UpdateLine& other) const { return text == other.text && then == other.then; }
};

using UpdateLines = std::vector<UpdateLine>;

// A settings value that cannot be sent as it stands: it would break its line
// or overflow its field. Names the file, the section and key, and the value,
// so that the site can find and mend it.
// Thrown by the compilers and the line check; the sender's caller turns it
// into the message.
struct RefusedValue {
  enum class Problem {
    backquote,        // "`" ends the terminal's text early
    backquote_trail,  // `character` has the byte 60 ("`") as its second byte
    delete_byte,      // byte 7F ends a stored form line early
    nul,              // byte 00 ends the terminal's line
    line_feed,        // byte 0A breaks the terminal's line
    carriage_return,  // byte 0D ends the terminal's line; the rest runs as Forth
    number_range,     // does not fit a signed 32-bit number
    not_whole,        // the terminal reads only whole numbers here
    too_long,         // its first characters overflow their field in the code page
    line_too_long,    // its form line is over 255 bytes, more than F>> stores
  };
  std::wstring file;  // as the site knows it: "sys.ini", "FRM3.ini", ...
  std::wstring key;   // "[Message] 5", "[Form] TXT02", "appendix line 4", ...
  std::wstring value;
  Problem problem;
  std::wstring character = {};  // for backquote_trail
};

}  // namespace kyr::sysupdate
