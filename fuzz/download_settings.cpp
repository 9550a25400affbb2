/*
 * Reads ini/file.ini once and derives from it what the download targets need. The constructor
 * fixes the two separators and the [Batch] POINT column and decimals. The other members read the
 * kept INI on each call, with every value trimmed. columns() packs the stored fields into a
 * ColumnSettings for one terminal and master.
 */
#include "fuzz/download_settings.h"

#include <cmath>

#include "fuzz/harness.h"
#include "platform/numbers.h"
#include "session/data_settings.h"

namespace kyr::fuzz {

namespace {

constexpr double kLargestSetting = 1e15;

}  // namespace

DownloadSettings::DownloadSettings(std::string_view file_ini, CodePage cp, bool older_build)
    : ini_(IniFile::parse(file_ini, cp)) {
  // A key's own [Download] value wins unless it is empty or the older build is chosen; then [File]
  // applies.
  const auto codes = [&](std::wstring_view key) {
    const std::wstring own = value(L"Download", key);
    return older_build || own.empty() ? value(L"File", key) : own;
  };
  field_sep_ = separator_text(codes(L"FIELDS"), cp);
  record_sep_ = separator_text(codes(L"RECORD"), cp);
  const std::wstring point = value(L"Batch", L"POINT");
  const double col = round_half_even(item_number(point, 0));
  const double dec = round_half_even(item_number(point, 1));
  // Both must be within 1e15 in size; otherwise valid_ is false and point_col_ and point_dec_ stay
  // 0.
  valid_ = std::abs(col) <= kLargestSetting && std::abs(dec) <= kLargestSetting;
  if (valid_) {
    point_col_ = static_cast<long>(col);
    point_dec_ = static_cast<long>(dec);
  }
}

std::wstring DownloadSettings::value(std::wstring_view section, std::wstring_view key) const {
  return trim(ini_.get(section, key));
}

std::wstring DownloadSettings::fix_spec(std::wstring_view id) const {
  const std::wstring key = std::wstring(id) + L"FIX";
  std::wstring spec = value(L"Download", key);
  if (spec.empty()) spec = value(L"File", key);
  return spec;
}

bool DownloadSettings::modest_widths(std::wstring_view fix_spec) {
  constexpr double kWidest = 1000;
  bool modest = true;
  // Any width above 1000 refuses the spec: "5,2000" is refused, while "0" or "-3" counts as 0 and
  // passes.
  for_each_piece(fix_spec, L",", [&](std::wstring_view item) {
    if (count_setting(item, kWidest) == too_large) modest = false;
  });
  return modest;
}

ColumnSettings DownloadSettings::columns(double term_id, const MasterIndex* master) const {
  ColumnSettings columns;
  // Any START value but exactly "0", including none, keeps the title line.
  columns.title_line = value(L"File", L"START") != L"0";
  columns.point_col = point_col_;
  columns.point_dec = point_dec_;
  columns.term_id = term_id;
  columns.field_sep = field_sep_;
  columns.record_sep = record_sep_;
  columns.master = master;
  return columns;
}

}  // namespace kyr::fuzz
