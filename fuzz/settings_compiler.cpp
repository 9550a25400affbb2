// The settings compiler on any settings files.
//
// Input files (see harness.h): the options ([Fuzz] BIG5=1 for Big5;
// OLDER=1 for the older build, which has no network block and never reads
// ip.ini; TERM the terminal's number, 12345 when empty; YEAR the PC's
// year, 2026 when empty), then ini/sys.ini, ini/file.ini, ini/ip.ini and
// ini/user.txt (a file the input leaves out is empty).
// Properties:
// - the compile either refuses a value, naming one of the four files, or
//   gives lines that go out whole (see update_lines.h for what the bytes
//   must keep to);
// - every settings slot (the lines "<value> <slot> W>F ECHO") gets a whole
//   number the terminal reads after HEX: hexadecimal digits, perhaps after
//   a minus sign. A fraction ("1.5") is no number there: the terminal never
//   acknowledges the line.
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/update_lines.h"
#include "sysupdate/settings_compiler.h"

namespace {

using kyr::fuzz::check;
using kyr::fuzz::shown;

bool is_hex_number(std::wstring_view token) {
  if (token.starts_with(L'-')) token.remove_prefix(1);
  return !token.empty() && token.find_first_not_of(L"0123456789ABCDEF") == std::wstring_view::npos;
}

void check_slot_numbers(const kyr::sysupdate::UpdateLines& lines) {
  constexpr std::wstring_view kSlotStore = L" W>F ECHO";
  for (const kyr::sysupdate::UpdateLine& line : lines) {
    const std::wstring_view text = line.text;
    if (!text.ends_with(kSlotStore)) continue;
    const std::wstring_view token = text.substr(0, text.find(L' '));
    // "FBUF20" stores the buffer, not a number.
    if (token.starts_with(L"FBUF")) continue;
    check(is_hex_number(token), "slot-number-readable", shown(text));
  }
}

}  // namespace

KYR_FUZZ_TARGET(settings_compiler) {
  const std::vector<std::string_view> parts = kyr::fuzz::input_files(kyr::fuzz::as_bytes(data, size));
  const kyr::fuzz::Options options(kyr::fuzz::file_at(parts, 0));
  const kyr::CodePage cp = options.code_page();
  const bool older = options.flag(L"OLDER");
  const double term_id = options.text(L"TERM").empty() ? 12345 : options.number(L"TERM");
  const std::size_t year = options.text(L"YEAR").empty() ? 2026 : kyr::fuzz::count_setting(options.text(L"YEAR"), 9999);
  if (year == kyr::fuzz::too_large) return 0;

  const kyr::IniFile sys_ini = kyr::IniFile::parse(kyr::fuzz::file_at(parts, 1), cp);
  const kyr::IniFile file_ini = kyr::IniFile::parse(kyr::fuzz::file_at(parts, 2), cp);
  const kyr::IniFile ip_ini = older ? kyr::IniFile() : kyr::IniFile::parse(kyr::fuzz::file_at(parts, 3), cp);
  const std::wstring users = kyr::fuzz::text_file(kyr::fuzz::file_at(parts, 4), cp, older);
  kyr::sysupdate::UpdateLines lines;
  try {
    lines = kyr::sysupdate::settings_update_lines({
        .sys_ini = sys_ini,
        .file_ini = file_ini,
        .ip_ini = ip_ini,
        .user_text = users,
        .term_id = term_id,
        .current_year = static_cast<int>(year),
        .cp = cp,
        .older_build = older,
    });
  } catch (const kyr::sysupdate::RefusedValue& refused) {
    check(refused.file == L"sys.ini" || refused.file == L"file.ini" || refused.file == L"ip.ini" ||
              refused.file == L"user.txt",
          "refusal-names-a-settings-file", shown(refused.file));
    return 0;
  }
  if (kyr::fuzz::check_update_lines(lines, cp)) check_slot_numbers(lines);
  return 0;
}
