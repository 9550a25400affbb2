// The download's column mapping, master look-up and fixed widths.
//
// Input files (see harness.h): the options ([Fuzz] BIG5=1 for Big5, ID the
// identifier whose [File] entry and fixed widths apply, 1 when empty; TERM
// the terminal's number), ini/file.ini, the file's stored records (fields
// separated by field_sep, each record followed by record_sep, extra parts
// after 06), and the master text (the upload's prepared copy).
// Properties:
// - the file written is the mapped text and its fixed-width form, encoded:
//   encode_file gives what map_columns and fixed_width give;
// - a file entry without a column map leaves the text as it is; with one,
//   records map one by one: the mapped text is the title line and each
//   record's own mapping, in order;
// - every fixed-width line is exactly as long as the widths of its fields;
// - the master look-up finds, for every key, the first line with that key,
//   and its n-th field, as a plain scan of the lines does;
// - a rounded column is its field's number rounded to the decimals asked
//   for, off by at most half a unit of the last decimal;
// - code 993 gives a valid date and time of the calendar, or nothing, as a
//   plain reading of the hexadecimal digits does.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "download/columns.h"
#include "fuzz/download_settings.h"
#include "fuzz/harness.h"
#include "platform/numbers.h"

namespace {

using kyr::fuzz::check;
using kyr::fuzz::shown;

std::vector<std::wstring_view> pieces(std::wstring_view text, std::wstring_view separator) {
  std::vector<std::wstring_view> out;
  if (separator.empty()) {
    out.push_back(text);
    return out;
  }
  for (std::size_t end; (end = text.find(separator)) != std::wstring_view::npos; text.remove_prefix(end + separator.size()))
    out.push_back(text.substr(0, end));
  out.push_back(text);
  return out;
}

bool holds_no_record(std::wstring_view piece) { return piece.find_first_not_of(L"\r\n") == std::wstring_view::npos; }

// The records of a stored text, as the mapping takes them.
std::vector<std::wstring_view> records_of(std::wstring_view text, std::wstring_view record_sep) {
  std::vector<std::wstring_view> records;
  for (const std::wstring_view piece : pieces(text, record_sep))
    if (!holds_no_record(piece)) records.push_back(piece);
  return records;
}

void check_mapping(std::wstring_view text, std::wstring_view entry, const kyr::ColumnSettings& settings,
                   const std::wstring& mapped) {
  if (entry.find(L',') == std::wstring_view::npos) {
    check(mapped == text, "no-column-map-leaves-text", shown(entry));
    return;
  }
  std::wstring one_by_one = kyr::map_columns(L"", entry, settings);
  kyr::ColumnSettings untitled = settings;
  untitled.title_line = false;
  // A record alone is a text of one record (with its record_sep appended,
  // the two could spell an earlier record_sep).
  for (const std::wstring_view record : records_of(text, settings.record_sep))
    one_by_one += kyr::map_columns(record, entry, untitled);
  check(mapped == one_by_one, "mapped-record-by-record", shown(mapped) + " but one by one " + shown(one_by_one));
}

void check_fixed(const std::wstring& mapped, const std::wstring& fixed, std::wstring_view fix_spec,
                 const kyr::ColumnSettings& settings) {
  std::vector<std::size_t> widths;
  for (const std::wstring_view item : pieces(fix_spec, L",")) widths.push_back(kyr::fuzz::count_setting(item, 1e9));
  std::size_t expected = 0;
  for (const std::wstring_view line : pieces(mapped, settings.record_sep)) {
    if (holds_no_record(line)) continue;
    const std::vector<std::wstring_view> fields = pieces(line, settings.field_sep);
    for (std::size_t m = 0; m < fields.size(); ++m) expected += m < widths.size() ? widths[m] : 0;
    expected += settings.record_sep.size();
  }
  check(fixed.size() == expected, "fixed-lines-as-wide-as-their-fields",
        std::to_string(fixed.size()) + " characters for " + std::to_string(expected) + ": " + shown(fixed));
}

// The master by a plain scan: each trimmed key's first line, cut into its
// fields.
void check_master(std::wstring_view master_text, const kyr::MasterIndex& master, std::wstring_view field_sep,
                  const std::vector<std::wstring_view>& records) {
  std::map<std::wstring, std::vector<std::wstring_view>> first_lines;
  for (const std::wstring_view line : pieces(master_text, L"\r\n")) {
    if (line.empty()) continue;
    const std::vector<std::wstring_view> fields = pieces(line, field_sep);
    first_lines.emplace(kyr::trim(fields[0]), fields);
  }
  std::vector<std::wstring> keys;
  for (const auto& [key, fields] : first_lines) keys.push_back(key);
  for (const std::wstring_view record : records) keys.emplace_back(pieces(record, field_sep)[0]);
  keys.push_back(L"");
  for (const std::wstring& key : keys) {
    const auto line = first_lines.find(kyr::trim(key));
    for (std::size_t n = 0; n < 5; ++n) {
      std::wstring_view expected;
      if (n > 0 && !field_sep.empty() && line != first_lines.end() && n < line->second.size())
        expected = line->second[n];
      const std::wstring_view found = master.field(key, n);
      check(found == expected, "master-finds-first-line",
            shown(key) + " field " + std::to_string(n) + " is " + shown(found) + ", not " + shown(expected));
    }
  }
}

// Extra part n (1 the counter, 2 the date, 3 the time) of a record.
std::wstring_view extra_part(std::wstring_view record, std::size_t n) {
  const std::vector<std::wstring_view> parts = pieces(record, L"\x06");
  return n < parts.size() ? parts[n] : std::wstring_view();
}

// The digits as a date and time, or nothing: read without the program's
// helpers, the calendar's validity from the standard library.
std::wstring expected_date_time(std::wstring_view date_digits, std::wstring_view time_digits) {
  const auto padded = [](std::wstring_view digits, std::size_t width) {
    std::wstring text(kyr::trim(digits));
    if (text.size() > width) text.erase(0, text.size() - width);
    return std::wstring(width - text.size(), L'0') + text;
  };
  const std::wstring date = padded(date_digits, 8);
  const std::wstring time = padded(time_digits, 6);
  const auto hex = [](std::wstring_view digits, unsigned& value) {
    value = 0;
    for (const wchar_t c : digits) {
      const auto lower = static_cast<wchar_t>(c | 0x20);
      if (c >= L'0' && c <= L'9') {
        value = value * 16 + static_cast<unsigned>(c - L'0');
      } else if (lower >= L'a' && lower <= L'f' && c < 0x80) {
        value = value * 16 + static_cast<unsigned>(lower - L'a' + 10);
      } else {
        return false;
      }
    }
    return true;
  };
  unsigned y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
  if (!hex(date.substr(0, 4), y) || !hex(date.substr(4, 2), m) || !hex(date.substr(6, 2), d) ||
      !hex(time.substr(0, 2), hh) || !hex(time.substr(2, 2), mm) || !hex(time.substr(4, 2), ss))
    return {};
  if (y < 1 || y > 9999 || hh > 23 || mm > 59 || ss > 59) return {};
  const std::chrono::year_month_day day{std::chrono::year(static_cast<int>(y)), std::chrono::month(m),
                                        std::chrono::day(d)};
  if (!day.ok()) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%04u/%u/%u %u:%02u:%02u", y, m, d, hh, mm, ss);
  return std::wstring(text, text + std::char_traits<char>::length(text));
}

void check_date_times(const std::vector<std::wstring_view>& records) {
  for (const std::wstring_view record : records) {
    const std::wstring_view date = extra_part(record, 2);
    const std::wstring_view time = extra_part(record, 3);
    const std::wstring found = kyr::date_time_text(date, time);
    const std::wstring expected = expected_date_time(date, time);
    check(found == expected, "date-time-of-the-calendar",
          shown(date) + " " + shown(time) + " gives " + shown(found) + ", not " + shown(expected));
  }
}

// The rounded column of each record on its own: its value, then field_sep
// and record_sep.
void check_rounding(const std::vector<std::wstring_view>& records, const kyr::ColumnSettings& settings) {
  if (settings.point_col <= 1 || settings.point_col >= 100) return;
  const std::wstring entry = L"r," + std::to_wstring(settings.point_col + 1) + L",R";
  kyr::ColumnSettings untitled = settings;
  untitled.title_line = false;
  const long places = std::clamp(settings.point_dec, 0L, 15L);
  for (const std::wstring_view record : records) {
    const std::vector<std::wstring_view> fields = pieces(record.substr(0, record.find(L'\x06')), settings.field_sep);
    if (static_cast<std::size_t>(settings.point_col) >= fields.size()) continue;
    const std::wstring_view field = fields[static_cast<std::size_t>(settings.point_col)];
    std::wstring value = kyr::map_columns(record, entry, untitled);
    const std::wstring tail = settings.field_sep + settings.record_sep;
    if (!value.ends_with(tail)) {
      kyr::fuzz::broken("rounded-to-its-decimals", "no value alone on its line: " + shown(value));
      continue;
    }
    value.resize(value.size() - tail.size());
    const std::string where = shown(field) + " to " + std::to_string(places) + " decimals gives " + shown(value);
    const std::size_t point = value.find(L'.');
    const std::size_t decimals = point == std::wstring::npos ? 0 : value.size() - point - 1;
    check(decimals <= static_cast<std::size_t>(places), "rounded-to-its-decimals", where);
    const double exact = kyr::number_value(field);
    const double rounded = kyr::number_value(value);
    const double unit = std::pow(10.0, -static_cast<double>(places));
    check(std::abs(rounded - exact) <= unit / 2 * (1 + 1e-9) + std::abs(exact) * 1e-9, "rounded-to-its-decimals", where);
  }
}

}  // namespace

KYR_FUZZ_TARGET(download_columns) {
  const std::vector<std::string_view> parts = kyr::fuzz::input_files(kyr::fuzz::as_bytes(data, size));
  const kyr::fuzz::Options options(kyr::fuzz::file_at(parts, 0));
  const kyr::CodePage cp = options.code_page();
  const kyr::fuzz::DownloadSettings settings(kyr::fuzz::file_at(parts, 1), cp, options.flag(L"OLDER"));
  if (!settings.valid()) return 0;
  std::wstring id = options.text(L"ID");
  if (id.empty()) id = L"1";
  const std::wstring entry = settings.file_entry(id);
  const std::wstring fix_spec = settings.fix_spec(id);
  if (!kyr::fuzz::DownloadSettings::modest_widths(fix_spec)) return 0;

  const std::wstring text = kyr::fuzz::text_file(kyr::fuzz::file_at(parts, 2), cp);
  const std::wstring master_text = kyr::fuzz::text_file(kyr::fuzz::file_at(parts, 3), cp);
  const kyr::MasterIndex master(master_text, settings.field_sep());
  const kyr::ColumnSettings columns = settings.columns(options.number(L"TERM"), &master);
  const std::vector<std::wstring_view> records = records_of(text, settings.record_sep());

  const std::wstring mapped = kyr::map_columns(text, entry, columns);
  check_mapping(text, entry, columns, mapped);
  const kyr::EncodedFile encoded = kyr::encode_file(text, entry, columns, {fix_spec, settings.fix_right()}, cp);
  check(encoded.mapped == kyr::encode(mapped, cp), "encoded-as-mapped", shown(encoded.mapped));
  check(encoded.has_fixed == !fix_spec.empty(), "fixed-form-when-widths-given");
  // A value holding the record separator (a master field "x|y" under
  // RECORD=124) stays inside its record's line in the file written, where
  // fixed_width over the whole text would cut a line there: compare the two
  // only where every separator ends a record.
  std::size_t separators = 0;
  kyr::for_each_piece(mapped, columns.record_sep, [&separators](std::wstring_view) { ++separators; });
  const std::size_t lines = records.size() + (columns.title_line ? 1 : 0);
  if (!fix_spec.empty() && separators == lines + 1) {
    const std::wstring fixed =
        kyr::fixed_width(mapped, fix_spec, settings.fix_right(), columns.field_sep, columns.record_sep);
    check(encoded.fixed == kyr::encode(fixed, cp), "encoded-as-fixed", shown(encoded.fixed));
    check_fixed(mapped, fixed, fix_spec, columns);
  }
  check_master(master_text, master, settings.field_sep(), records);
  check_date_times(records);
  check_rounding(records, columns);
  return 0;
}
