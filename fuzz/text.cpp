// Text and the code pages on any bytes, in both code pages.
//
// Input: the bytes of a file or of what the serial line brought.
// Properties:
// - lossless: encode(decode(b)) == b, and append_encoded and
//   encoded_length agree with it; ASCII stays one character a byte;
// - a byte that never trails a double-byte character (LF) decodes on its
//   own wherever it stands: decode(b + LF) == decode(b) + LF;
// - the stream decoder, fed b in pieces (the lengths taken from b itself),
//   gives what it gives for b at once, and that is decode(b) but for a lead
//   byte at the very end, which it holds back for the next piece;
// - UTF-8: to_utf8 and from_utf8 are inverse on text, with every
//   undecodable byte shown as U+FFFD; valid UTF-8 comes back byte for byte,
//   and any bytes come back as a file name (path_of) byte for byte;
// - the line and piece helpers cut b into pieces that join back into b;
//   trimming text and trimming its bytes agree;
// - icompare is a strict order consistent with equality, iequals with
//   to_upper.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

using kyr::CodePage;
using kyr::fuzz::check;
using kyr::fuzz::shown;

bool is_escaped_byte(wchar_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

const char* name_of(CodePage cp) { return cp == CodePage::big5 ? "big5 " : "gbk "; }

void check_lossless(std::string_view bytes, std::wstring_view text, CodePage cp) {
  const std::string where = name_of(cp) + shown(bytes);
  check(kyr::encode(text, cp) == bytes, "encode-decode-lossless", where);
  std::string appended = "\x7F";
  kyr::append_encoded(appended, text, cp);
  check(appended == "\x7F" + std::string(bytes), "append-encoded-as-encode", where);
  check(kyr::encoded_length(text, cp) == bytes.size(), "encoded-length", where);
  check(text.size() <= bytes.size(), "a-character-a-byte-at-most", where);
  check(kyr::is_ascii(bytes) == kyr::is_ascii(text), "ascii-both-ways", where);
  if (kyr::is_ascii(bytes)) check(std::equal(bytes.begin(), bytes.end(), text.begin(), text.end()), "ascii-unchanged", where);
  check(kyr::decode(std::string(bytes) + "\n", cp) == std::wstring(text) + L"\n", "line-feed-decodes-alone", where);
}

// Pieces of 1 to 8 bytes, the lengths read from the bytes themselves.
std::vector<std::string_view> pieces_of(std::string_view bytes) {
  std::vector<std::string_view> pieces;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t length = std::min<std::size_t>((static_cast<unsigned char>(bytes[at]) & 7) + 1, bytes.size() - at);
    pieces.push_back(bytes.substr(at, length));
    at += length;
  }
  return pieces;
}

void check_stream(std::string_view bytes, std::wstring_view text, CodePage cp) {
  const std::string where = name_of(cp) + shown(bytes);
  kyr::StreamDecoder in_pieces(cp);
  std::wstring streamed;
  for (const std::string_view piece : pieces_of(bytes)) streamed += in_pieces.feed(piece);
  kyr::StreamDecoder at_once(cp);
  const std::wstring whole = at_once.feed(bytes);
  check(streamed == whole, "stream-pieces-as-whole", where + " gives " + shown(streamed) + " for " + shown(whole));
  const bool held_back = whole.size() + 1 == text.size() && is_escaped_byte(text.back()) &&
                         std::wstring_view(text).substr(0, whole.size()) == whole;
  check(whole == text || held_back, "stream-as-decode", where + " gives " + shown(whole) + " for " + shown(text));
  // What was held back comes out with the next piece.
  check(streamed + in_pieces.feed("\n") == std::wstring(text) + L"\n", "stream-holds-nothing-back-for-good", where);
}

void check_utf8(std::string_view bytes, std::wstring_view text) {
  std::wstring shown_text(text);
  for (wchar_t& c : shown_text)
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
  check(kyr::from_utf8(kyr::to_utf8(text)) == shown_text, "utf8-round-trip", shown(text));

  // Bytes that are no UTF-8 are kept as escapes, which to_utf8 shows as
  // U+FFFD; a name's bytes come back through path_of exactly.
  const std::wstring read = kyr::from_utf8(bytes);
  std::wstring shown_read(read);
  for (wchar_t& c : shown_read)
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
  check(kyr::from_utf8(kyr::to_utf8(read)) == shown_read, "utf8-read-round-trip", shown(bytes));
  // ("\\" is a folder separator in the site's names, written as "/".)
  if (bytes.find('\\') == std::string_view::npos)
    check(kyr::path_of(read).native() == bytes, "name-bytes-round-trip", shown(bytes));
  if (shown_read.find(L'\xFFFD') == std::wstring::npos)
    check(kyr::to_utf8(read) == bytes, "valid-utf8-unchanged", shown(bytes));
}

// The lines joined again: each line end put back, the final one too.
template <typename Char>
std::basic_string<Char> joined(const std::vector<std::basic_string_view<Char>>& lines,
                               std::basic_string_view<Char> original, std::basic_string_view<Char> line_end) {
  std::basic_string<Char> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += line_end;
    out += lines[i];
  }
  if (original.ends_with(line_end)) out += line_end;
  return out;
}

void check_helpers(std::string_view bytes, std::wstring_view text, CodePage cp) {
  const std::string where = name_of(cp) + shown(bytes);
  check(joined(kyr::split_lines(bytes), bytes, std::string_view("\r\n")) == bytes, "lines-join-back", where);
  check(joined(kyr::split_lines(text), text, std::wstring_view(L"\r\n")) == text, "wide-lines-join-back", where);
  check(kyr::encode(kyr::trim(text), cp) == kyr::trim_bytes(bytes), "trim-text-as-bytes", where);
  check(kyr::trim(text) == kyr::trim_view(text), "trim-as-trim-view", where);

  // A separator from the text itself: its first two characters.
  const std::wstring_view separator = text.substr(0, 2);
  for (std::size_t from = 0; from <= text.size(); from += 3)
    check(kyr::find_text(text, separator, from) == text.find(separator, from), "find-text-as-find", where);
  std::wstring pieces;
  bool first = true;
  kyr::for_each_piece(text, separator, [&](std::wstring_view piece) {
    if (!first) pieces += separator;
    pieces += piece;
    first = false;
  });
  check(pieces == text, "pieces-join-back", where);

  // Orders: the two halves of the text against each other.
  const std::wstring_view a = text.substr(0, text.size() / 2);
  const std::wstring_view b = text.substr(text.size() / 2);
  for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}, std::pair{a, a}}) {
    check(kyr::icompare(x, y) == -kyr::icompare(y, x), "icompare-antisymmetric", where);
    check((kyr::icompare(x, y) == 0) == (x == y), "icompare-zero-only-for-equal", where);
    check(kyr::iequals(x, y) == (kyr::to_upper(x) == kyr::to_upper(y)), "iequals-as-to-upper", where);
    if (kyr::to_upper(x) < kyr::to_upper(y))
      check(kyr::icompare(x, y) < 0, "icompare-by-upper-case-first", where);
  }
}

}  // namespace

KYR_FUZZ_TARGET(text) {
  const std::string_view bytes = kyr::fuzz::as_bytes(data, size);
  for (const CodePage cp : {CodePage::gbk, CodePage::big5}) {
    const std::wstring text = kyr::decode(bytes, cp);
    check_lossless(bytes, text, cp);
    check_stream(bytes, text, cp);
    check_helpers(bytes, text, cp);
  }
  check_utf8(bytes, kyr::decode(bytes, CodePage::gbk));
  return 0;
}
