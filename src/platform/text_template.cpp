#include "platform/text_template.h"

namespace kyr {
namespace {

// More digits than any message has values: read as no placeholder.
constexpr std::size_t kMaxDigits = 4;

}  // namespace

std::wstring fill_in(std::wstring_view pattern, std::span<const std::wstring_view> values) {
  std::wstring text;
  text.reserve(pattern.size());
  std::size_t at = 0;
  while (at < pattern.size()) {
    const std::size_t open = pattern.find(L'{', at);
    if (open == std::wstring_view::npos) break;
    text.append(pattern, at, open - at);
    std::size_t end = open + 1;
    std::size_t number = 0;
    while (end < pattern.size() && end - open <= kMaxDigits && pattern[end] >= L'0' && pattern[end] <= L'9') {
      number = number * 10 + static_cast<std::size_t>(pattern[end] - L'0');
      ++end;
    }
    const bool placeholder = end > open + 1 && end < pattern.size() && pattern[end] == L'}';
    if (placeholder && number >= 1 && number <= values.size()) {
      text += values[number - 1];
      at = end + 1;
    } else {
      // Not a placeholder, or one without a value: the brace as written,
      // and the reading goes on after it.
      text += L'{';
      at = open + 1;
    }
  }
  text.append(pattern.substr(at));
  return text;
}

}  // namespace kyr
