/*
 * Backs the helpers every fuzz target shares. Under KYR_FUZZ_REPLAY, targets register into one
 * name-sorted list and a broken property throws. Otherwise a broken property prints and aborts,
 * unless KYR_FUZZ_IGNORE names it; then it is counted and shown only once. The rest formats
 * details, splits an input into its files and reads text files and count settings.
 */
#include "fuzz/harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/numbers.h"
#include "platform/text_file.h"

namespace kyr::fuzz {

#ifdef KYR_FUZZ_REPLAY

namespace {
// A function-local static, built on first use, so registrations from other files' static
// initializers never meet an unconstructed list.
std::vector<std::pair<std::string, Target>>& targets() {
  static std::vector<std::pair<std::string, Target>> all;
  return all;
}
}  // namespace

bool register_target(const char* name, Target target) {
  targets().emplace_back(name, target);
  // Sorting after each insertion keeps the list ordered by name, whatever order the files'
  // initializers run in.
  std::sort(targets().begin(), targets().end());
  return true;
}

const std::vector<std::pair<std::string, Target>>& registered_targets() { return targets(); }

void broken(std::string_view property, std::string_view detail) {
  throw PropertyBroken{std::string(property), std::string(detail)};
}

#else

namespace {

// The names of KYR_FUZZ_IGNORE with how often each was broken.
std::map<std::string, std::size_t, std::less<>>& ignored() {
  // Read once, on the first call; empty names are skipped, so "a,,b," gives a and b.
  static std::map<std::string, std::size_t, std::less<>> names = [] {
    std::map<std::string, std::size_t, std::less<>> read;
    const char* list = std::getenv("KYR_FUZZ_IGNORE");
    std::string_view rest = list == nullptr ? "" : list;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      if (comma != 0) read.emplace(rest.substr(0, comma), 0);
      rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    }
    return read;
  }();
  return names;
}

}  // namespace

void broken(std::string_view property, std::string_view detail) {
  if (const auto it = ignored().find(property); it != ignored().end()) {
    // The count rises on every break, but only the first one prints.
    if (it->second++ == 0)
      std::fprintf(stderr, "property %.*s broken (ignored from here on): %.*s\n", static_cast<int>(property.size()),
                   property.data(), static_cast<int>(detail.size()), detail.data());
    return;
  }
  std::fprintf(stderr, "property %.*s broken: %.*s\n", static_cast<int>(property.size()), property.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

#endif

namespace {

// Digits are built most significant first, at least two without braces: 7 gives \x07, with braces
// \x{7}.
void append_hex(std::string& out, unsigned value, bool braces) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  if (!braces && digits.size() < 2) digits.insert(digits.begin(), '0');
  out += braces ? "\\x{" + digits + "}" : "\\x" + digits;
}

// Backslash counts as unprintable, so a literal one shows as \x5C and every backslash in the
// output starts an escape.
bool printable(unsigned c) { return c >= 0x20 && c < 0x7F && c != '\\'; }

}  // namespace

std::string shown(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (printable(c)) {
      out += byte;
    } else {
      append_hex(out, c, false);
    }
  }
  return out;
}

std::string shown(std::wstring_view text) {
  std::string out;
  for (const wchar_t ch : text) {
    const auto c = static_cast<unsigned>(ch);
    if (printable(c)) {
      out += static_cast<char>(c);
    } else {
      append_hex(out, c, true);
    }
  }
  return out;
}

// "a\n~~~\nb" gives a and b; an input ending with the separator gives an empty last file, and an
// empty input one empty file.
std::vector<std::string_view> input_files(std::string_view input) {
  constexpr std::string_view kSeparator = "\n~~~\n";
  std::vector<std::string_view> files;
  for (std::size_t end; (end = input.find(kSeparator)) != std::string_view::npos;
       input.remove_prefix(end + kSeparator.size()))
    files.push_back(input.substr(0, end));
  files.push_back(input);
  return files;
}

double Options::number(std::wstring_view key) const { return number_value(text(key)); }

std::wstring text_file(std::string_view bytes, CodePage cp, bool keeps_nul) {
  std::wstring text = decode_text_file(bytes, cp);
  if (!keeps_nul) std::erase(text, L'\0');
  return text;
}

// Rounding comes first, so "2.5" gives 2 and "3.5" gives 4; !(value > 0) also gives 0 for NaN, and
// values above the limit never reach the conversion.
std::size_t count_setting(std::wstring_view text, double limit) {
  const double value = round_half_even(number_value(text));
  if (!(value > 0)) return 0;
  if (value > limit) return too_large;
  return static_cast<std::size_t>(value);
}

}  // namespace kyr::fuzz
