/*
 * Runs the update's own check first and returns false at once when it refuses, so no byte property
 * is checked on lines that would never be sent. Otherwise each line is encoded once in the code
 * page, and the checks run on those bytes.
 */
#include "fuzz/update_lines.h"

#include <string>

#include "fuzz/harness.h"
#include "sysupdate/line_check.h"

namespace kyr::fuzz {

bool check_update_lines(const sysupdate::UpdateLines& lines, CodePage cp) {
  constexpr std::string_view kStoreWord = "F>> ";
  constexpr std::string_view kStoreEnd = "\x7F ECHO";
  constexpr std::string_view kTextEnd = "` ECHO";
  constexpr std::size_t kMostStoredBytes = 255;
  try {
    sysupdate::check_lines(lines, cp);
  } catch (const sysupdate::RefusedValue&) {
    return false;
  }
  for (const sysupdate::UpdateLine& line : lines) {
    const std::string bytes = encode(line.text, cp);
    const std::string where = shown(bytes);
    check(bytes.find_first_of(std::string_view("\0\n\r", 3)) == std::string::npos, "line-without-nul-cr-lf", where);
    std::string_view unstored = bytes;
    // The size test keeps the length subtraction below from wrapping.
    if (bytes.starts_with(kStoreWord) && bytes.ends_with(kStoreEnd) &&
        bytes.size() >= kStoreWord.size() + kStoreEnd.size()) {
      const std::string_view stored =
          std::string_view(bytes).substr(kStoreWord.size(), bytes.size() - kStoreWord.size() - kStoreEnd.size());
      check(stored.size() <= kMostStoredBytes, "stored-text-at-most-255-bytes",
            std::to_string(stored.size()) + " bytes: " + where);
      // Only the stored text is searched for 7F next, so the closing 7F passes while one inside
      // the text is flagged.
      unstored = stored;
    }
    check(unstored.find('\x7F') == std::string_view::npos, "delete-byte-only-closing-stored-line", where);
    // find gives the first backquote: "MSG> a`b` ECHO" finds 6, not 8, and fails.
    if (bytes.ends_with(kTextEnd))
      check(bytes.find('`') == bytes.size() - kTextEnd.size(), "no-backquote-byte-inside-text", where);
  }
  return true;
}

}  // namespace kyr::fuzz
