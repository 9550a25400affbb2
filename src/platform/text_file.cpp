#include "platform/text_file.h"

#include <cstdint>

namespace kyr {
namespace {

enum class Mark { none, utf8, utf16le, utf16be };

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

Mark mark_of(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return Mark::utf8;
  if (bytes.starts_with(kUtf16LeMark)) return Mark::utf16le;
  if (bytes.starts_with(kUtf16BeMark)) return Mark::utf16be;
  return Mark::none;
}

// UTF-16 after its mark. A lone surrogate and an odd last byte stand for
// nothing that can be written back: they become U+FFFD, as from_utf8 does
// with broken UTF-8.
std::wstring from_utf16(std::string_view bytes, bool little_endian) {
  constexpr wchar_t kReplacement = 0xFFFD;
  const auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return little_endian ? first | (second << 8u) : (first << 8u) | second;
  };
  std::wstring text;
  text.reserve(bytes.size() / 2 + 1);
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const std::uint32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        text += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10u) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    text += (u >= 0xD800 && u < 0xE000) ? kReplacement : static_cast<wchar_t>(u);
  }
  if (i < bytes.size()) text += kReplacement;
  return text;
}

// CR LF at every LF and lone CR, when the text holds no CR LF yet. Works on
// code-page bytes too: neither CR nor LF is ever part of a double-byte
// character.
template <typename String>
void make_line_ends_crlf(String& text) {
  using Char = typename String::value_type;
  constexpr Char cr = '\r';
  constexpr Char lf = '\n';
  bool lone = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == cr && i + 1 < text.size() && text[i + 1] == lf) return;  // read as it stands
    if (text[i] == cr || text[i] == lf) lone = true;
  }
  if (!lone) return;
  String out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (const Char c : text) {
    if (c == cr || c == lf) {
      out += cr;
      out += lf;
    } else {
      out += c;
    }
  }
  text = std::move(out);
}

std::wstring decode_marked(std::string_view bytes, Mark mark) {
  switch (mark) {
    case Mark::utf8: return from_utf8(bytes.substr(kUtf8Mark.size()));
    case Mark::utf16le: return from_utf16(bytes.substr(kUtf16LeMark.size()), true);
    case Mark::utf16be: return from_utf16(bytes.substr(kUtf16BeMark.size()), false);
    case Mark::none: break;
  }
  return {};
}

}  // namespace

std::wstring decode_text_file(std::string_view bytes, CodePage cp) {
  const Mark mark = mark_of(bytes);
  std::wstring text = mark == Mark::none ? decode(bytes, cp) : decode_marked(bytes, mark);
  make_line_ends_crlf(text);
  return text;
}

std::string text_file_bytes(std::string bytes, CodePage cp) {
  const Mark mark = mark_of(bytes);
  if (mark != Mark::none) bytes = encode(decode_marked(bytes, mark), cp);
  make_line_ends_crlf(bytes);
  return bytes;
}

}  // namespace kyr
