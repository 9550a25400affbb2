#include "sysupdate/line_check.h"

#include <array>

namespace kyr::sysupdate {
namespace {

using Kind = LineFault::Kind;
using Problem = RefusedValue::Problem;

constexpr char kBackquote = '`';
constexpr char kDelete = '\x7F';
constexpr std::string_view kStoreWord = "F>> ";

// The words whose text runs to the next "`".
constexpr std::array<std::string_view, 2> kBackquoteTextWords = {"MSG>", "FI>"};

bool is_backquote_text_word(std::string_view word) {
  for (const std::string_view text_word : kBackquoteTextWords)
    if (word == text_word) return true;
  return false;
}

// The terminal takes every byte up to the blank as a separator of words.
bool is_separator(char byte) { return static_cast<unsigned char>(byte) <= ' '; }

std::optional<LineFault> line_break_byte(std::string_view line) {
  for (std::size_t at = 0; at < line.size(); ++at) {
    switch (line[at]) {
      case '\0': return LineFault{Kind::nul, at};
      case '\n': return LineFault{Kind::line_feed, at};
      case '\r': return LineFault{Kind::carriage_return, at};
      default: break;
    }
  }
  return std::nullopt;
}

std::optional<LineFault> stored_line_fault(std::string_view line) {
  const std::size_t start = line.starts_with(kStoreWord) ? kStoreWord.size() : 0;
  const std::size_t end = line.find(kDelete);
  if (end == std::string_view::npos) return LineFault{Kind::unclosed, line.size()};
  if (line.find(kDelete, end + 1) != std::string_view::npos) return LineFault{Kind::delete_byte, end};
  if (end > start + kMaxStoredText) return LineFault{Kind::too_long, start + kMaxStoredText};
  return std::nullopt;
}

// Reads the line word by word as the terminal does: the text of MSG> or FI>
// starts after the blank that ends the word and runs to the next 60.
std::optional<LineFault> run_line_fault(std::string_view line) {
  if (const std::size_t at = line.find(kDelete); at != std::string_view::npos)
    return LineFault{Kind::delete_byte, at};
  std::optional<std::size_t> last_text_end;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_separator(line[at])) ++at;
    const std::size_t word_start = at;
    while (at < line.size() && !is_separator(line[at])) ++at;
    const std::string_view word = line.substr(word_start, at - word_start);
    if (const std::size_t stray = word.find(kBackquote); stray != std::string_view::npos)
      return LineFault{Kind::backquote, last_text_end.value_or(word_start + stray)};
    if (!is_backquote_text_word(word)) continue;
    const std::size_t text_start = at + 1;
    const std::size_t text_end = text_start < line.size() ? line.find(kBackquote, text_start)
                                                          : std::string_view::npos;
    if (text_end == std::string_view::npos) return LineFault{Kind::unclosed, line.size()};
    last_text_end = text_end;
    at = text_end + 1;
  }
  return std::nullopt;
}

Problem problem_of(Kind kind, bool stored) {
  switch (kind) {
    case Kind::nul: return Problem::nul;
    case Kind::line_feed: return Problem::line_feed;
    case Kind::carriage_return: return Problem::carriage_return;
    case Kind::delete_byte: return Problem::delete_byte;
    case Kind::backquote: return Problem::backquote;
    case Kind::too_long: return Problem::line_too_long;
    // Never a value's doing (the compilers close every text); named by the
    // byte that is missing.
    case Kind::unclosed: return stored ? Problem::delete_byte : Problem::backquote;
  }
  return Problem::backquote;
}

// The character of the text whose encoding holds the byte at `offset`.
wchar_t character_at(std::wstring_view text, std::size_t offset, CodePage cp) {
  std::size_t end = 0;
  for (const wchar_t c : text) {
    end += encoded_length(std::wstring_view(&c, 1), cp);
    if (offset < end) return c;
  }
  return L'\0';
}

RefusedValue refusal(const UpdateLine& line, const LineFault& fault, CodePage cp) {
  const bool stored = is_stored_line(line.text);
  RefusedValue refused{line.source.file, line.source.key, line.source.value, problem_of(fault.kind, stored)};
  if (refused.key.empty()) refused.value = line.text;  // a line of the update's own: a fault of the program
  if (fault.kind == Kind::backquote) {
    const wchar_t c = character_at(line.text, fault.at, cp);
    if (c != L'`' && c != L'\0') {
      refused.problem = Problem::backquote_trail;
      refused.character = std::wstring(1, c);
    }
  }
  return refused;
}

}  // namespace

std::optional<LineFault> line_fault(std::string_view line, bool stored_line) {
  if (auto fault = line_break_byte(line)) return fault;
  return stored_line ? stored_line_fault(line) : run_line_fault(line);
}

bool is_stored_line(std::wstring_view text) { return text.starts_with(L"F>> "); }

void check_lines(const UpdateLines& lines, CodePage cp) {
  for (const UpdateLine& line : lines) {
    if (const auto fault = line_fault(encode(line.text, cp), is_stored_line(line.text)))
      throw refusal(line, *fault, cp);
  }
}

}  // namespace kyr::sysupdate
