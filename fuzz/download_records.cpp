// The download's handling of the records the terminal sent: splitting them
// into files, the subtotal rules, and the conversion of each file.
//
// Input files (see harness.h): the options ([Fuzz] BIG5=1 for Big5,
// OLDER=1 for the older build's separators, TERM the terminal's number),
// ini/file.ini, then what the terminal sent in reply to the block requests,
// the replies one after the other (their 01 bytes are removed, as the
// download removes them).
// Properties:
// - at most 30 files, each named by a distinct plain decimal identifier
//   above 0; an identifier that is refused (not a plain decimal number,
//   or past the 30th) is named once and has no file;
// - no more records stored than the terminal sent (02 bytes), each stored
//   record followed by record_sep, and no 02 or 03 left inside a file
//   (unless a separator holds one);
// - a subtotal rule never adds records, leaves a file alone when it is
//   blank, and leaves no two neighbouring records with the same first field
//   when it does not sum the first column;
// - converting a file (column map, fixed widths, encoding) neither crashes
//   nor misbehaves (the column properties are download_columns').
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "download/columns.h"
#include "download/records.h"
#include "fuzz/download_settings.h"
#include "fuzz/harness.h"
#include "platform/numbers.h"

namespace {

using kyr::fuzz::check;
using kyr::fuzz::shown;

bool is_plain_decimal(std::wstring_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// The non-empty pieces between record separators: the records of a text.
std::vector<std::wstring_view> records_of(std::wstring_view text, std::wstring_view record_sep) {
  std::vector<std::wstring_view> records;
  if (record_sep.empty()) {
    if (!text.empty()) records.push_back(text);
    return records;
  }
  for (std::size_t end; (end = text.find(record_sep)) != std::wstring_view::npos; text.remove_prefix(end + record_sep.size()))
    if (end != 0) records.push_back(text.substr(0, end));
  if (!text.empty()) records.push_back(text);
  return records;
}

std::size_t occurrences(std::wstring_view text, std::wstring_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::wstring_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

void check_split(const kyr::ReceivedRecords& received, std::wstring_view text, const kyr::fuzz::DownloadSettings& settings) {
  const std::wstring& field_sep = settings.field_sep();
  const std::wstring& record_sep = settings.record_sep();
  check(received.files.size() <= kyr::kMaxDownloadFiles, "at-most-30-files", std::to_string(received.files.size()));
  std::set<std::wstring> ids;
  std::size_t records = 0;
  for (const kyr::ReceivedFile& file : received.files) {
    const std::string where = "file " + shown(file.id);
    check(is_plain_decimal(file.id) && kyr::number_value(file.id) > 0, "file-id-decimal-above-0", where);
    check(ids.insert(file.id).second, "file-ids-distinct", where);
    records += file.records;
    // Unless a separator brings them back.
    const auto in_separators = [&](wchar_t mark) {
      return field_sep.find(mark) != std::wstring::npos || record_sep.find(mark) != std::wstring::npos;
    };
    if (!in_separators(L'\x02'))
      check(file.text.find(L'\x02') == std::wstring::npos, "no-record-end-in-file", where + ": " + shown(file.text));
    if (!in_separators(L'\x03'))
      check(file.text.find(L'\x03') == std::wstring::npos, "field-marks-replaced", where + ": " + shown(file.text));
    if (!record_sep.empty() && file.records > 0)
      check(file.text.ends_with(record_sep), "records-end-with-separator", where + ": " + shown(file.text));
    // Where the separator's first character occurs nowhere else, the
    // separators count the records.
    if (!record_sep.empty() && text.find(record_sep[0]) == std::wstring_view::npos &&
        field_sep.find(record_sep[0]) == std::wstring::npos)
      check(occurrences(file.text, record_sep) == file.records, "records-counted", where + ": " + shown(file.text));
  }
  const auto sent = static_cast<std::size_t>(std::count(text.begin(), text.end(), L'\x02'));
  check(records <= sent, "no-more-records-than-sent", std::to_string(records) + " of " + std::to_string(sent));

  std::set<std::wstring> refused;
  for (const std::wstring& id : received.not_numbers) {
    check(!is_plain_decimal(id) && kyr::number_value(id) > 0, "refused-id-not-a-number", shown(id));
    check(refused.insert(id).second && !ids.contains(id), "refused-id-named-once", shown(id));
  }
  for (const std::wstring& id : received.beyond_limit) {
    check(is_plain_decimal(id) && received.files.size() == kyr::kMaxDownloadFiles, "refused-id-beyond-30", shown(id));
    check(refused.insert(id).second && !ids.contains(id), "refused-id-named-once", shown(id));
  }
}

bool holds_number_characters(std::wstring_view text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) {
    return (c >= L'0' && c <= L'9') || c == L'.' || c == L'-' || c == L'+' || (c >= L'a' && c <= L'z') ||
           (c >= L'A' && c <= L'Z');
  });
}

std::wstring_view first_field(std::wstring_view record, std::wstring_view field_sep) {
  return field_sep.empty() ? record : record.substr(0, record.find(field_sep));
}

void check_subtotal(const kyr::ReceivedFile& file, const std::wstring& totalled, std::wstring_view rule,
                    const kyr::fuzz::DownloadSettings& settings) {
  const std::wstring& record_sep = settings.record_sep();
  const std::string where = "file " + shown(file.id) + " rule " + shown(rule);
  if (kyr::trim(rule).empty()) {
    check(totalled == file.text, "blank-rule-leaves-file", where);
    return;
  }
  const std::vector<std::wstring_view> before = records_of(file.text, record_sep);
  const std::vector<std::wstring_view> after = records_of(totalled, record_sep);
  // A summed number may spell the separator: count only where none can.
  if (holds_number_characters(record_sep)) return;
  check(after.size() <= before.size(), "subtotal-adds-no-records", where + ": " + shown(totalled));
  if (rule.find(L'1') != std::wstring_view::npos) return;
  for (std::size_t i = 1; i < after.size(); ++i)
    check(first_field(after[i - 1], settings.field_sep()) != first_field(after[i], settings.field_sep()),
          "subtotal-merges-neighbours", where + ": " + shown(totalled));
}

}  // namespace

KYR_FUZZ_TARGET(download_records) {
  const std::vector<std::string_view> parts = kyr::fuzz::input_files(kyr::fuzz::as_bytes(data, size));
  const kyr::fuzz::Options options(kyr::fuzz::file_at(parts, 0));
  const kyr::CodePage cp = options.code_page();
  const kyr::fuzz::DownloadSettings settings(kyr::fuzz::file_at(parts, 1), cp, options.flag(L"OLDER"));
  if (!settings.valid()) return 0;

  std::wstring text = kyr::decode(kyr::fuzz::file_at(parts, 2), cp);
  std::erase(text, L'\x01');
  kyr::ReceivedRecords received = kyr::split_records(
      text, {settings.field_sep(), settings.record_sep(),
             [&settings](std::wstring_view id) { return settings.has_column_map(id); }});
  check_split(received, text, settings);

  const kyr::ColumnSettings columns = settings.columns(options.number(L"TERM"), nullptr);
  for (kyr::ReceivedFile& file : received.files) {
    const std::wstring rule = settings.subtotal(file.id);
    std::wstring totalled = kyr::apply_subtotal(file.text, rule, settings.field_sep(), settings.record_sep());
    check_subtotal(file, totalled, rule, settings);
    std::erase(totalled, L'\0');
    const std::wstring fix_spec = settings.fix_spec(file.id);
    if (!kyr::fuzz::DownloadSettings::modest_widths(fix_spec)) continue;
    kyr::encode_file(totalled, settings.file_entry(file.id), columns, {fix_spec, settings.fix_right()}, cp);
  }
  return 0;
}
