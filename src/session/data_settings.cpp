/*
 * Reads the data layout settings of ini/file.ini through read_ini, splits comma lists into items,
 * turns code lists into separator text and names the data folder's files. DataSettings holds the
 * state and the ini path, and every accessor goes through value(). build_separators stores the
 * decoded separators in state.settings for the readers that use them. The free functions derive
 * output names and stamps, and write_stamped_file moves a taken stamp forward one second at a time
 * until its name is free.
 */
#include "session/data_settings.h"

#include <chrono>
#include <cwchar>
#include <iterator>

#include "platform/files.h"
#include "platform/numbers.h"
#include "session/shared.h"
#include "session/texts.h"

namespace kyr {

// Skips `index` commas and returns the empty text when the value has too few. For example, "a,b,c"
// at index 1 starts at 2 and ends at the comma at 3, giving "b".
std::wstring item_of(std::wstring_view value, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    const std::size_t comma = value.find(L',', start);
    if (comma == std::wstring_view::npos) return {};
    start = comma + 1;
  }
  const std::size_t end = value.find(L',', start);
  // When no comma follows, npos as the count takes the rest of the value.
  return std::wstring(value.substr(start, end == std::wstring_view::npos ? end : end - start));
}

double item_number(std::wstring_view value, std::size_t index) {
  return number_value(item_of(value, index));
}

std::size_t comma_count(std::wstring_view value) {
  std::size_t count = 0;
  for (wchar_t c : value) count += c == L',' ? 1 : 0;
  return count;
}

std::wstring separator_text(std::wstring_view codes, CodePage cp) {
  std::wstring text;
  if (codes.empty()) return text;
  // The loop runs while start <= size, so a trailing comma still yields one last empty item, which
  // reads as 0. After the last item, start is size + 1 and the loop ends.
  for (std::size_t start = 0; start <= codes.size();) {
    std::size_t end = codes.find(L',', start);
    if (end == std::wstring_view::npos) end = codes.size();
    const double code = round_half_even(number_value(codes.substr(start, end - start)));
    start = end + 1;
    // Rounding comes first, so 255.4 is kept as 255. A code outside 0..255 is skipped.
    if (code < 0 || code > 255) continue;
    const auto byte = static_cast<unsigned char>(code);
    // Bytes below 0x80 are added as their own code. Higher bytes are decoded alone in the code
    // page.
    if (byte < 0x80) {
      text += static_cast<wchar_t>(byte);
    } else {
      text += decode(std::string(1, static_cast<char>(byte)), cp);
    }
  }
  return text;
}

DataSettings::DataSettings(State& state) : state_(state), path_(state.program_path(L"ini/file.ini")) {}

std::wstring DataSettings::value(std::wstring_view section, std::wstring_view key) const {
  return read_ini(state_, path_, section, key, L"");
}

std::int64_t DataSettings::whole_item(std::wstring_view section, std::wstring_view key, std::size_t index) const {
  // This is the largest signed 32-bit value. The negated range test below also fails for NaN.
  constexpr double kLargest = 2147483647.0;
  const std::wstring text = value(section, key);
  // For example, "5,3000000000" at index 1 gives 3e9, which is above kLargest, so it is refused
  // with the file, key and text.
  const double number = round_half_even(item_number(text, index));
  if (!(number >= -kLargest - 1 && number <= kLargest)) {
    const std::wstring holder = L"ini/file.ini [" + std::wstring(section) + L"] " + std::wstring(key);
    throw OperationError{std::wstring(tr(state_, texts::error_title)),
                         tr_format(state_, texts::value_out_of_range, holder, text)};
  }
  return static_cast<std::int64_t>(number);
}

bool DataSettings::pre_enabled() const {
  const std::wstring ext = value(L"File", L"EXT");
  // "10" enables pre only, "01" enables post only, and a single "1" enables both.
  return !ext.empty() && ext.front() == L'1';
}

bool DataSettings::post_enabled() const {
  const std::wstring ext = value(L"File", L"EXT");
  return !ext.empty() && ext.back() == L'1';
}

std::wstring DataSettings::separator_codes(std::wstring_view key, SeparatorKeys keys) const {
  // Only download_first tries [Download]. A key that reads empty there falls back to [File].
  if (keys == SeparatorKeys::download_first) {
    std::wstring codes = value(L"Download", key);
    if (!codes.empty()) return codes;
  }
  return value(L"File", key);
}

std::wstring DataSettings::field_sep(SeparatorKeys keys) const {
  return separator_text(separator_codes(L"FIELDS", keys), state_.code_page);
}

std::wstring DataSettings::record_sep(SeparatorKeys keys) const {
  return separator_text(separator_codes(L"RECORD", keys), state_.code_page);
}

void DataSettings::build_separators(SeparatorKeys keys) const {
  state_.settings.field_sep = field_sep(keys);
  state_.settings.record_sep = record_sep(keys);
}

std::wstring DataSettings::fix_spec(std::wstring_view id) const {
  const std::wstring key = std::wstring(id) + L"FIX";
  std::wstring spec = value(L"Download", key);
  if (spec.empty()) spec = value(L"File", key);
  return spec;
}

std::wstring output_base_name(std::wstring_view file_entry, std::wstring_view id) {
  std::wstring name = item_of(file_entry, 0);
  if (name.empty()) name = std::wstring(id) + L"x";
  return name;
}

std::wstring output_name(std::wstring_view file_entry, std::wstring_view id, double term_id) {
  std::wstring name = output_base_name(file_entry, id);
  // name.back() is safe here because output_base_name never returns empty: at least id plus "x".
  if (name.back() == L'#') name += decimal_text(term_id) + L"#";
  return name;
}

bool stays_in_folder(std::wstring_view name) {
  if (name == L"." || name == L"..") return false;
  // The view is sized 4 so that the embedded NUL is part of the set searched.
  return name.find_first_of(std::wstring_view(L"/\\:\0", 4)) == std::wstring_view::npos;
}

std::wstring date_stamp(const LocalTime& time) {
  wchar_t text[16];
  // "%04d%02d%02d" needs 8 characters plus NUL, which fits the 16-character buffer.
  std::swprintf(text, std::size(text), L"%04d%02d%02d", time.year, time.month, time.day);
  return text;
}

std::wstring date_time_stamp(const LocalTime& time) {
  wchar_t text[16];
  std::swprintf(text, std::size(text), L"_%02d%02d%02d", time.hour, time.minute, time.second);
  return date_stamp(time) + text;
}

namespace {

// A stamped name that is taken moves on a second, at most this often.
constexpr int kMaxStampTries = 3600;

// Goes through sys_days and seconds, so 23:59:59 on a month's last day carries to 00:00:00 on the
// next month's first. The weekday is the C encoding, where Sunday is 0.
LocalTime next_second(const LocalTime& time) {
  using namespace std::chrono;
  const sys_days day = year_month_day{year{time.year}, month{static_cast<unsigned>(time.month)},
                                      std::chrono::day{static_cast<unsigned>(time.day)}};
  const sys_seconds moment = day + hours{time.hour} + minutes{time.minute} + seconds{time.second + 1};
  const sys_days next_day = floor<days>(moment);
  const year_month_day date{next_day};
  const hh_mm_ss clock{moment - next_day};
  return LocalTime{static_cast<int>(date.year()),         static_cast<int>(static_cast<unsigned>(date.month())),
                   static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(clock.hours().count()),
                   static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()),
                   static_cast<int>(weekday{next_day}.c_encoding())};
}

}  // namespace

std::filesystem::path write_stamped_file(const std::filesystem::path& folder, std::wstring_view name,
                                         LocalTime time, std::string_view bytes) {
  // Each taken name moves the stamp one second. After kMaxStampTries moves, the path is handed to
  // write_new_file without a further check.
  for (int tries = 0;; ++tries) {
    std::filesystem::path path = folder / path_of(std::wstring(name) + date_time_stamp(time) + L".txt");
    if (!file_exists(path) || tries == kMaxStampTries) {
      write_new_file(path, bytes);
      return path;
    }
    time = next_second(time);
  }
}

}  // namespace kyr
