// What the download reads of ini/file.ini, for the download's fuzz targets:
// the separators, the file entries, the subtotal rules and the column
// settings, read as the download reads them.
#pragma once

#include <string>
#include <string_view>

#include "download/columns.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace kyr::fuzz {

class DownloadSettings {
 public:
  // The older build reads the separators from [File] only; the current one
  // from [Download] first.
  DownloadSettings(std::string_view file_ini, CodePage cp, bool older_build);

  // Whether every number fits what the download converts it to; a value
  // past that is refused by the settings reader, not the parsers' business.
  bool valid() const { return valid_; }

  std::wstring value(std::wstring_view section, std::wstring_view key) const;
  const std::wstring& field_sep() const { return field_sep_; }
  const std::wstring& record_sep() const { return record_sep_; }
  std::wstring file_entry(std::wstring_view id) const { return value(L"File", id); }
  bool has_column_map(std::wstring_view id) const { return file_entry(id).find(L',') != std::wstring::npos; }
  std::wstring subtotal(std::wstring_view id) const { return value(L"Subtotal", id); }
  std::wstring fix_spec(std::wstring_view id) const;
  bool fix_right() const { return value(L"File", L"FIX") == L"RIGHT"; }
  // Whether a fixed-width form asks for modest widths: each width is that
  // many characters a field, so a width of millions asks for gigabytes.
  static bool modest_widths(std::wstring_view fix_spec);

  // The column settings for the terminal term_id, with this master.
  ColumnSettings columns(double term_id, const MasterIndex* master) const;

 private:
  IniFile ini_;
  std::wstring field_sep_;
  std::wstring record_sep_;
  long point_col_ = 0;
  long point_dec_ = 0;
  bool valid_ = true;
};

}  // namespace kyr::fuzz
