// Text and the ANSI code page.
//
// Inside the program text is std::wstring, one element per character, so that
// lengths and cuts count characters. Bytes exist only at the edges (files, the
// serial line) and are converted here, and only here, with the PC's ANSI code
// page: GBK (CP936) by default, Big5 (CP950) under language 1028. Conversion
// never throws and never loses bytes: encode(decode(b)) == b for every byte
// string b, so that a file or a reply written back is the one that was read.
//
// - A byte the code page cannot decode (0x80..0xFF: a byte that is no
//   character, or a lead byte without a trail it can take) becomes the lone
//   low surrogate U+DC00 + byte, i.e. U+DC80..U+DCFF, one per byte (Python
//   calls this "surrogateescape"). No code page decodes to a surrogate, so
//   these never stand for real text; encode writes each back as its byte, and
//   to_utf8 shows each as U+FFFD.
// - Big5 has ten two-byte characters that duplicate others, and the C
//   library's table decodes both of a pair to one character. The second of
//   each pair decodes to a character of its own, so that it is written back
//   as it came: A2CC and A2CE (the numerals ten and thirty) to U+3038 and
//   U+303A, the box-drawing duplicates F9E9..F9EB and F9F9..F9FD to the
//   private-use U+F800 + trail byte (U+F8E9.., U+F8F9..).
// - A character the code page cannot encode (real text outside GBK or Big5)
//   becomes "?".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kyr {

enum class CodePage { gbk, big5 };

// The code page that goes with the language flag.
constexpr CodePage code_page_for(bool lang_tw) { return lang_tw ? CodePage::big5 : CodePage::gbk; }

std::wstring decode(std::string_view bytes, CodePage cp);
std::string encode(std::wstring_view text, CodePage cp);
// Appends the text's bytes to `out`: for output built piece by piece.
void append_encoded(std::string& out, std::wstring_view text, CodePage cp);

// Whether every byte or character is ASCII: then text and bytes are the same
// in both code pages, one to one.
bool is_ascii(std::string_view bytes);
bool is_ascii(std::wstring_view text);

// Byte length of a text once encoded (what the terminal counts).
std::size_t encoded_length(std::wstring_view text, CodePage cp);

// Decodes a byte stream that arrives in pieces (the serial line): a lead byte
// of a double-byte character at the end of one piece is held back until the
// next piece brings its trail byte, so the pieces together decode exactly as
// the whole stream would.
class StreamDecoder {
 public:
  explicit StreamDecoder(CodePage cp) : cp_(cp) {}
  std::wstring feed(std::string_view bytes);
  // Starts a new stream: a lead byte still held back is dropped.
  void set_code_page(CodePage cp) { cp_ = cp; pending_.clear(); }

 private:
  CodePage cp_;
  std::string pending_;
};

// UTF-8, for file names and the terminal's own console output. to_utf8
// writes a lone surrogate (a byte that decode or from_utf8 could not decode)
// as U+FFFD; from_utf8 keeps each byte that is no UTF-8 (outside a valid
// sequence: 0x80..0xFF) as U+DC00 + byte, the same lossless escape as
// decode, so that nothing read as UTF-8 is lost. to_utf8_lossless is
// from_utf8's inverse: it writes those escapes (U+DC80..U+DCFF) back as
// their bytes, for text that must come back as the bytes it was read from
// (a file name).
std::string to_utf8(std::wstring_view text);
std::string to_utf8_lossless(std::wstring_view text);
std::wstring from_utf8(std::string_view bytes);

// Small text helpers in the system's own sense of blanks (space only, like
// the profile reader and the INI values) and of letter case (ASCII and Latin).
std::wstring trim(std::wstring_view text);            // spaces at both ends
std::wstring_view trim_view(std::wstring_view text);  // the same, as a view
// The same on code-page bytes (a space is never part of a double-byte
// character).
std::string_view trim_bytes(std::string_view bytes);
std::wstring to_upper(std::wstring_view text);
bool iequals(std::wstring_view a, std::wstring_view b);
// Case-insensitive text order, as the sorted list boxes keep their entries.
int icompare(std::wstring_view a, std::wstring_view b);

// The position of the first c in the text from `from` on, or npos. A plain
// loop: the fields and records that data paths cut are a few characters
// long, where a call into the library's vector search costs more than the
// search itself.
constexpr std::size_t find_char(std::wstring_view text, wchar_t c, std::size_t from = 0) {
  for (std::size_t i = from; i < text.size(); ++i)
    if (text[i] == c) return i;
  return std::wstring_view::npos;
}

// The position of the first occurrence of a (short) separator from `from`
// on, or npos; find_char's plain loop for its first character.
constexpr std::size_t find_text(std::wstring_view text, std::wstring_view separator, std::size_t from = 0) {
  if (separator.empty()) return from <= text.size() ? from : std::wstring_view::npos;
  for (std::size_t at = find_char(text, separator[0], from); at != std::wstring_view::npos;
       at = find_char(text, separator[0], at + 1)) {
    if (text.size() - at < separator.size()) return std::wstring_view::npos;
    std::size_t k = 1;
    while (k < separator.size() && text[at + k] == separator[k]) ++k;
    if (k == separator.size()) return at;
  }
  return std::wstring_view::npos;
}

// Calls visit(piece) for each piece of the text between separators, the one
// after the last separator included (empty or not); an empty separator
// leaves the text whole.
template <class Visit>
void for_each_piece(std::wstring_view text, std::wstring_view separator, Visit&& visit) {
  if (separator.empty()) {
    visit(text);
    return;
  }
  std::size_t start = 0;
  for (std::size_t end; (end = find_text(text, separator, start)) != std::wstring_view::npos;
       start = end + separator.size())
    visit(text.substr(start, end - start));
  visit(text.substr(start));
}

// The lines of a text at CR LF, each taken whole: a last line without CR LF
// counts, nothing follows a final CR LF, and an empty text has none.
std::vector<std::string_view> split_lines(std::string_view text);
std::vector<std::wstring_view> split_lines(std::wstring_view text);

}  // namespace kyr
