// The INI reader on any bytes, in both code pages.
//
// Input: the bytes of one INI file.
// Properties, for every section and key named in the file itself:
// - a value is one line's: it holds no LF;
// - a value fits the profile reader's buffer: at most 254 bytes in the code
//   page, and no space at either end;
// - names compare without regard to case: the same value is found whatever
//   the case of the section and key asked for;
// - a key that is not there gives the caller's default.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace {

using kyr::fuzz::check;
using kyr::fuzz::shown;

// The names a line offers: the text inside "[...]" for a section, the text
// before "=" for a key. Few, so that a large file does not ask millions.
struct Names {
  std::vector<std::wstring> sections;
  std::vector<std::wstring> keys;
};

Names names_in(std::wstring_view text) {
  constexpr std::size_t kMost = 12;
  Names names;
  kyr::for_each_piece(text, L"\n", [&](std::wstring_view line) {
    const std::size_t open = line.find(L'[');
    const std::size_t close = line.rfind(L']');
    if (open != std::wstring_view::npos && close != std::wstring_view::npos && close > open &&
        names.sections.size() < kMost)
      names.sections.emplace_back(line.substr(open + 1, close - open - 1));
    const std::size_t equals = line.find(L'=');
    if (equals != std::wstring_view::npos && names.keys.size() < kMost) names.keys.emplace_back(line.substr(0, equals));
  });
  return names;
}

std::wstring swapped_case(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) {
    if (c >= L'a' && c <= L'z') {
      c = static_cast<wchar_t>(c - L'a' + L'A');
    } else if (c >= L'A' && c <= L'Z') {
      c = static_cast<wchar_t>(c - L'A' + L'a');
    }
  }
  return out;
}

void check_file(std::string_view bytes, kyr::CodePage cp) {
  const kyr::IniFile ini = kyr::IniFile::parse(bytes, cp);
  const Names names = names_in(kyr::decode(bytes, cp));
  for (const std::wstring& section : names.sections) {
    for (const std::wstring& key : names.keys) {
      const std::optional<std::wstring> value = ini.find(section, key);
      const std::string where = "[" + shown(section) + "] " + shown(key);
      if (!value) {
        check(ini.get(section, key, L"\x1F") == L"\x1F", "missing-key-gives-default", where);
        continue;
      }
      check(value->find(L'\n') == std::wstring::npos, "value-within-its-line", where + "=" + shown(*value));
      check(kyr::encoded_length(*value, cp) <= 254, "value-at-most-254-bytes", where + "=" + shown(*value));
      check(*value == kyr::trim(*value), "value-trimmed", where + "=" + shown(*value));
      check(ini.find(swapped_case(section), swapped_case(key)) == value, "names-without-case", where);
    }
  }
}

}  // namespace

KYR_FUZZ_TARGET(ini) {
  const std::string_view bytes = kyr::fuzz::as_bytes(data, size);
  check_file(bytes, kyr::CodePage::gbk);
  check_file(bytes, kyr::CodePage::big5);
  return 0;
}
