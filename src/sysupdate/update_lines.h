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

struct UpdateLine {
  std::wstring text;  // without the CR
  Then then = Then::acknowledgement;

  bool operator==(const UpdateLine&) const = default;
};

using UpdateLines = std::vector<UpdateLine>;

// A settings value that cannot be sent as it stands: it would break its line
// or overflow its field. Names the file, the section and key, and the value,
// so that the site can find and mend it.
// Thrown by the compilers; the sender's caller turns it into the message.
struct RefusedValue {
  enum class Problem {
    backquote,     // "`" ends the terminal's text early
    delete_byte,   // byte 7F ends a stored form line early
    number_range,  // does not fit a signed 32-bit number
    too_long,      // its first characters overflow their field in the code page
  };
  std::wstring file;  // as the site knows it: "sys.ini", "FRM3.ini", ...
  std::wstring key;   // "[Message] 5", "[Form] TXT02", "appendix line 4", ...
  std::wstring value;
  Problem problem;
};

}  // namespace kyr::sysupdate
