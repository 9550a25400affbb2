// Text and the ANSI code page.
//
// Inside the program text is std::wstring, one element per character, so that
// lengths and cuts count characters. Bytes exist only at the edges (files, the
// serial line) and are converted here, and only here, with the PC's ANSI code
// page: GBK (CP936) by default, Big5 (CP950) under language 1028. Conversion
// never throws: a byte sequence the code page cannot decode becomes one
// U+FFFD per bad byte, a character it cannot encode becomes "?".
#pragma once

#include <string>
#include <string_view>

namespace kyr {

enum class CodePage { gbk, big5 };

// The code page that goes with the language flag.
constexpr CodePage code_page_for(bool lang_tw) { return lang_tw ? CodePage::big5 : CodePage::gbk; }

std::wstring decode(std::string_view bytes, CodePage cp);
std::string encode(std::wstring_view text, CodePage cp);

// Byte length of a text once encoded (what the terminal counts).
std::size_t encoded_length(std::wstring_view text, CodePage cp);

// Decodes a byte stream that arrives in pieces (the serial line): a lead byte
// of a double-byte character at the end of one piece is held back until the
// next piece brings its trail byte.
class StreamDecoder {
 public:
  explicit StreamDecoder(CodePage cp) : cp_(cp) {}
  std::wstring feed(std::string_view bytes);
  void set_code_page(CodePage cp) { cp_ = cp; pending_.clear(); }

 private:
  CodePage cp_;
  std::string pending_;
};

// UTF-8, for file names and the terminal's own console output.
std::string to_utf8(std::wstring_view text);
std::wstring from_utf8(std::string_view bytes);

// Small text helpers in the system's own sense of blanks (space only, like
// the profile reader and the INI values) and of letter case (ASCII and Latin).
std::wstring trim(std::wstring_view text);            // spaces at both ends
std::wstring to_upper(std::wstring_view text);
bool iequals(std::wstring_view a, std::wstring_view b);
// Case-insensitive text order, as the sorted list boxes keep their entries.
int icompare(std::wstring_view a, std::wstring_view b);

}  // namespace kyr
