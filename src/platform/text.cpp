// Conversion between the program's wide text and the bytes of the ANSI code
// page, on the system's tables (platform/code_pages.h).
//
// How it works: pure ASCII (the bulk of what the terminal sends and of the
// lookup files) is widened or narrowed byte for byte without the tables.
// Anything else goes through the calling thread's converter, a run at a time.
// When it stops at a byte it cannot decode, that byte is escaped and
// conversion resumes at the next byte. Encoding hands it the runs between the
// characters that are written here (escaped bytes, the Big5 duplicates); a
// character the code page lacks becomes "?" and conversion resumes after it.
//
// The Big5 duplicates cannot be told apart in the table's output (both of a
// pair come out as one character), so Big5 text in which such a character
// turns up next to a duplicate's bytes is decoded again one character at a
// time, which shows the bytes of each.
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/code_pages.h"

namespace kyr {

bool is_ascii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_ascii(std::wstring_view text) {
  // No early exit, so that the loop vectorises: data paths ask this of every
  // record.
  std::uint32_t all_bits = 0;
  for (const wchar_t c : text) all_bits |= static_cast<std::uint32_t>(c);
  return all_bits < 0x80;
}

namespace {

// An undecodable byte travels as a lone low surrogate (see text.h).
constexpr std::uint32_t kEscapeBase = 0xDC00;

wchar_t escaped(char byte) {
  return static_cast<wchar_t>(kEscapeBase | static_cast<unsigned char>(byte));
}

bool is_escaped_byte(wchar_t c) {
  const auto code = static_cast<std::uint32_t>(c);
  return code >= kEscapeBase + 0x80 && code <= kEscapeBase + 0xFF;
}

// The Big5 sequences whose character the system's table also gives another
// sequence (and encodes as that other one), with the character each decodes
// to here.
struct Big5Duplicate {
  char lead;
  char trail;
  wchar_t ch;     // ours, one the table does not encode
  wchar_t table;  // what the table decodes the sequence to
};
constexpr std::array<Big5Duplicate, 10> kBig5Duplicates = {{
    {'\xA2', '\xCC', 0x3038, 0x5341},  // numeral ten, also A451
    {'\xA2', '\xCE', 0x303A, 0x5345},  // numeral thirty, also A4CA
    {'\xF9', '\xE9', 0xF8E9, 0x255E},  // box drawing, also A2A5
    {'\xF9', '\xEA', 0xF8EA, 0x256A},  // also A2A6
    {'\xF9', '\xEB', 0xF8EB, 0x2561},  // also A2A7
    {'\xF9', '\xF9', 0xF8F9, 0x2550},  // also A2A4
    {'\xF9', '\xFA', 0xF8FA, 0x256D},  // also A27E
    {'\xF9', '\xFB', 0xF8FB, 0x256E},  // also A2A1
    {'\xF9', '\xFC', 0xF8FC, 0x2570},  // also A2A2
    {'\xF9', '\xFD', 0xF8FD, 0x256F},  // also A2A3
}};

const Big5Duplicate* big5_duplicate_of(wchar_t ch) {
  for (const auto& d : kBig5Duplicates)
    if (d.ch == ch) return &d;
  return nullptr;
}

const Big5Duplicate* big5_duplicate_at(std::string_view bytes) {
  if (bytes.size() != 2) return nullptr;
  for (const auto& d : kBig5Duplicates)
    if (d.lead == bytes[0] && d.trail == bytes[1]) return &d;
  return nullptr;
}

// Whether the table may have decoded a duplicate: its character is in the
// text (十 is common) and its two bytes are in the input, in step or not.
bool may_hold_big5_duplicate(std::string_view bytes, std::wstring_view text) {
  const bool ambiguous_text = std::any_of(text.begin(), text.end(), [](wchar_t c) {
    return std::any_of(kBig5Duplicates.begin(), kBig5Duplicates.end(),
                       [c](const Big5Duplicate& d) { return d.table == c; });
  });
  if (!ambiguous_text) return false;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if ((bytes[i] == '\xA2' || bytes[i] == '\xF9') && big5_duplicate_at(bytes.substr(i, 2)))
      return true;
  }
  return false;
}

using Stop = ConversionStep::Stop;

// Decodes bytes with the code page's table, appending to out. With
// one_at_a_time, the table gives one character per call, so that each
// character's bytes are known and the Big5 duplicates can be told from their
// twins. With hold_incomplete, a multibyte sequence cut off by the end of the
// input is not decoded; the return value is the number of bytes consumed
// (the rest is that tail).
std::size_t convert_to_wide(std::string_view bytes, CodePage cp, std::wstring& out,
                            bool hold_incomplete, bool one_at_a_time) {
  const std::size_t start = out.size();
  out.resize(start + bytes.size());  // every byte yields at most one character
  wchar_t* dest = out.data() + start;
  std::string_view rest = bytes;
  CodePageConverter& converter = code_page_converter(cp);

  while (!rest.empty()) {
    const std::size_t room =
        one_at_a_time ? 1 : static_cast<std::size_t>(out.data() + out.size() - dest);
    const ConversionStep step = converter.decode(rest, dest, room);
    const std::string_view used = rest.substr(0, step.read);
    rest.remove_prefix(step.read);
    dest += step.written;
    if (one_at_a_time) {
      if (const auto* d = big5_duplicate_at(used)) dest[-1] = d->ch;
    }
    if (step.stop == Stop::done || step.stop == Stop::full) continue;
    if (step.stop == Stop::incomplete && hold_incomplete) break;
    // A bad byte, or a lead byte at the very end.
    const char byte = rest.front();
    *dest++ = static_cast<unsigned char>(byte) < 0x80 ? static_cast<wchar_t>(byte) : escaped(byte);
    rest.remove_prefix(1);
  }
  out.resize(static_cast<std::size_t>(dest - out.data()));
  return bytes.size() - rest.size();
}

std::size_t decode_into(std::string_view bytes, CodePage cp, std::wstring& out,
                        bool hold_incomplete) {
  if (is_ascii(bytes)) {
    out.append(bytes.begin(), bytes.end());
    return bytes.size();
  }
  const std::size_t start = out.size();
  const std::size_t used = convert_to_wide(bytes, cp, out, hold_incomplete, false);
  if (cp != CodePage::big5 || !may_hold_big5_duplicate(bytes, std::wstring_view(out).substr(start)))
    return used;
  out.resize(start);
  return convert_to_wide(bytes, cp, out, hold_incomplete, true);
}

// Characters written here rather than by the table: escaped bytes, and
// under Big5 the duplicates. Empty for every other character.
std::string own_bytes(wchar_t ch, CodePage cp) {
  if (is_escaped_byte(ch)) return std::string(1, static_cast<char>(ch - kEscapeBase));
  if (cp == CodePage::big5) {
    if (const auto* d = big5_duplicate_of(ch)) return {d->lead, d->trail};
  }
  return {};
}

// Encodes a run that holds none of own_bytes' characters.
void convert_from_wide(std::wstring_view text, CodePageConverter& converter, std::string& out) {
  if (text.empty()) return;
  // Double-byte code pages: at most two bytes per character.
  std::size_t written = out.size();
  out.resize(written + text.size() * 2);
  std::wstring_view rest = text;
  while (!rest.empty()) {
    const ConversionStep step = converter.encode(rest, out.data() + written, out.size() - written);
    rest.remove_prefix(step.read);
    written += step.written;
    if (step.stop == Stop::done) break;
    if (step.stop == Stop::full) {
      out.resize(out.size() + 16);
      continue;
    }
    // A character the code page lacks (or no table at all).
    if (written == out.size()) out.resize(out.size() + 16);
    const auto ch = static_cast<std::uint32_t>(rest.front());
    out[written++] = ch < 0x80 ? static_cast<char>(ch) : '?';
    rest.remove_prefix(1);
  }
  out.resize(written);
}

void encode_into(std::wstring_view text, CodePage cp, std::string& out) {
  // ASCII is the same bytes in both code pages.
  if (is_ascii(text)) {
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* to = out.data() + start;
    for (std::size_t i = 0; i < text.size(); ++i) to[i] = static_cast<char>(text[i]);
    return;
  }
  CodePageConverter& converter = code_page_converter(cp);
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<std::uint32_t>(text[i]) < 0x80) continue;
    const std::string own = own_bytes(text[i], cp);
    if (own.empty()) continue;
    convert_from_wide(text.substr(run_start, i - run_start), converter, out);
    out += own;
    run_start = i + 1;
  }
  convert_from_wide(text.substr(run_start), converter, out);
}

// Case folding for comparisons: ASCII and Latin-1 letters to upper case.
wchar_t fold(wchar_t c) {
  if (c >= L'a' && c <= L'z') return c - (L'a' - L'A');
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  return c;
}

}  // namespace

std::wstring decode(std::string_view bytes, CodePage cp) {
  std::wstring text;
  decode_into(bytes, cp, text, false);
  return text;
}

std::string encode(std::wstring_view text, CodePage cp) {
  std::string bytes;
  encode_into(text, cp, bytes);
  return bytes;
}

void append_encoded(std::string& out, std::wstring_view text, CodePage cp) { encode_into(text, cp, out); }

std::size_t encoded_length(std::wstring_view text, CodePage cp) {
  if (is_ascii(text)) return text.size();
  return encode(text, cp).size();
}

std::wstring StreamDecoder::feed(std::string_view bytes) {
  std::wstring text;
  if (pending_.empty()) {
    const std::size_t used = decode_into(bytes, cp_, text, true);
    pending_.assign(bytes.substr(used));
  } else {
    std::string joined = std::move(pending_);
    joined.append(bytes);
    const std::size_t used = decode_into(joined, cp_, text, true);
    pending_.assign(joined, used);
  }
  return text;
}

namespace {

// UTF-8 of each character; a byte's escape goes back as that byte when
// keep_bytes, every other lone surrogate becomes U+FFFD.
std::string utf8_of(std::wstring_view text, bool keep_bytes) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    auto c = static_cast<std::uint32_t>(wc);
    if (keep_bytes && is_escaped_byte(wc)) {
      out += static_cast<char>(c - kEscapeBase);
      continue;
    }
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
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
  return out;
}

}  // namespace

std::string to_utf8(std::wstring_view text) { return utf8_of(text, false); }

std::string to_utf8_lossless(std::wstring_view text) { return utf8_of(text, true); }

std::wstring from_utf8(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<wchar_t>(lead);
      ++i;
      continue;
    }
    int extra = 0;
    std::uint32_t c = 0;
    std::uint32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, c = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, c = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, c = lead & 0x07, min = 0x10000;
    }
    bool ok = extra > 0 && i + static_cast<std::size_t>(extra) < bytes.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (next & 0x3F);
    }
    if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (ok) {
      out += static_cast<wchar_t>(c);
      i += static_cast<std::size_t>(extra) + 1;
    } else {
      // Kept as the lone surrogate of its byte, as decode keeps a byte it
      // cannot decode: a file name read this way names the same file.
      out += static_cast<wchar_t>(0xDC00 + lead);
      ++i;
    }
  }
  return out;
}

std::string_view trim_bytes(std::string_view bytes) {
  const std::size_t first = bytes.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return bytes.substr(first, bytes.find_last_not_of(' ') - first + 1);
}

std::wstring_view trim_view(std::wstring_view text) {
  const auto first = text.find_first_not_of(L' ');
  if (first == std::wstring_view::npos) return {};
  return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

std::wstring trim(std::wstring_view text) { return std::wstring(trim_view(text)); }

namespace {

template <typename Text>
std::vector<Text> lines_at(Text text, Text line_end) {
  std::vector<Text> lines;
  while (!text.empty()) {
    const std::size_t end = text.find(line_end);
    lines.push_back(text.substr(0, end));
    if (end == Text::npos) break;
    text.remove_prefix(end + line_end.size());
  }
  return lines;
}

}  // namespace

std::vector<std::string_view> split_lines(std::string_view text) { return lines_at(text, std::string_view("\r\n")); }

std::vector<std::wstring_view> split_lines(std::wstring_view text) {
  return lines_at(text, std::wstring_view(L"\r\n"));
}

std::wstring to_upper(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = fold(c);
  return out;
}

bool iequals(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && fold(a[i]) != fold(b[i])) return false;
  return true;
}

int icompare(std::wstring_view a, std::wstring_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;  // most characters of sorted keys agree
    const wchar_t fa = fold(a[i]);
    const wchar_t fb = fold(b[i]);
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Texts that differ only in case still get a fixed order, so that a sorted
  // work list comes out the same whatever order its entries arrived in.
  const int exact = a.compare(b);
  return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
}

}  // namespace kyr
