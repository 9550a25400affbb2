#include "download/columns.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/numbers.h"
#include "platform/text.h"

namespace kyr {

namespace {

constexpr wchar_t kExtraMark = L'\x06';  // starts each extra part of a record
constexpr std::wstring_view kMasterLineEnd = L"\r\n";
constexpr std::size_t kMostDecimals = 15;  // the digits a number's decimal text shows

// FNV-1a over the characters, folded: master keys are short (a barcode),
// where the library's byte-wise hash of four bytes a character costs more
// than the rest of a look-up. Linear probing takes the low bits.
std::size_t key_hash(std::wstring_view key) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const wchar_t c : key) {
    hash ^= static_cast<std::uint32_t>(c);
    hash *= 0x100000001b3ULL;
  }
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

void split_into(std::wstring_view text, std::wstring_view separator, std::vector<std::wstring_view>& pieces) {
  pieces.clear();
  for_each_piece(text, separator, [&pieces](std::wstring_view piece) { pieces.push_back(piece); });
}

// A stray line break between records (or the nothing after the last one)
// is no record; anything else is, however short (a two-character barcode).
bool holds_no_record(std::wstring_view piece) {
  return std::all_of(piece.begin(), piece.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; });
}

// Calls rebuild(buffer, record, index) for every record of the text, with a
// small buffer emptied before each record, then emit(buffer + record_sep).
// The records go in small batches, and prepare(batch) sees each batch while
// the one before it is rebuilt (to start loading what its records will look
// up). After the first records, sample(position) tells how far into the
// text they reached, so that an output can grow once, in proportion.
template <class Prepare, class Rebuild, class Emit, class Sample>
void rebuild_records(std::wstring_view text, std::wstring_view record_sep, Prepare&& prepare, Rebuild&& rebuild,
                     Emit&& emit, Sample&& sample) {
  constexpr std::size_t kBatch = 16;
  constexpr std::size_t kSampleRecords = 16 * kBatch;
  std::vector<std::wstring_view> ready;
  std::vector<std::wstring_view> coming;
  std::wstring buffer;
  std::size_t index = 0;
  const auto rebuild_ready = [&] {
    for (std::wstring_view record : ready) {
      buffer.clear();
      rebuild(buffer, record, index++);
      buffer += record_sep;
      emit(std::wstring_view(buffer));
      if (index == kSampleRecords) sample(static_cast<std::size_t>(record.data() + record.size() - text.data()));
    }
    ready.swap(coming);
    coming.clear();
  };
  for_each_piece(text, record_sep, [&](std::wstring_view record) {
    if (holds_no_record(record)) return;
    coming.push_back(record);
    if (coming.size() < kBatch) return;
    prepare(std::span<const std::wstring_view>(coming));
    rebuild_ready();
  });
  prepare(std::span<const std::wstring_view>(coming));
  rebuild_ready();
  rebuild_ready();
}

// An output text (wide or in the code page) that a rebuild fills: once the
// first records show how much they take for how much input, it grows once
// for the rest. Growing a large text by doubling copies all of it each time.
template <class Text>
class GrowingOutput {
 public:
  GrowingOutput(Text& text, std::size_t input_size) : text_(text), start_(text.size()), input_size_(input_size) {}

  void sample(std::size_t input_done) {
    if (input_done == 0) return;
    const double per_character = static_cast<double>(text_.size() - start_) / static_cast<double>(input_done);
    const double rest = per_character * static_cast<double>(input_size_ - input_done);
    text_.reserve(text_.size() + static_cast<std::size_t>(rest * 1.125));
  }

 private:
  Text& text_;
  std::size_t start_;
  std::size_t input_size_;
};

// The fields end where the extra parts begin: the counter, date and time
// are never part of the last field.
std::wstring_view fields_part(std::wstring_view record) { return record.substr(0, find_char(record, kExtraMark)); }

int hex_digit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

std::wstring_view leading_digits(std::wstring_view text) {
  std::size_t n = 0;
  while (n < text.size() && is_digit(text[n])) ++n;
  return text.substr(0, n);
}

// Writes a whole number, zero-padded to at least min_width digits.
void append_whole(std::wstring& out, std::uint64_t value, std::size_t min_width = 1) {
  std::array<wchar_t, 24> digits{};
  std::size_t first = digits.size();
  do {
    digits[--first] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (digits.size() - first < min_width && first > 0) digits[--first] = L'0';
  out.append(digits.data() + first, digits.size() - first);
}

// Trimmed hexadecimal digits seen left-padded with "0" to a width, of which
// the last `width` count; read in groups ("07E8" "03" "0F").
class PaddedHex {
 public:
  PaddedHex(std::wstring_view digits, std::size_t width) : digits_(trim_view(digits)), width_(width) {
    if (digits_.size() > width_) digits_.remove_prefix(digits_.size() - width_);
  }

  // The group of `count` digits from position `from`; nullopt when one is
  // no hexadecimal digit.
  std::optional<unsigned> group(std::size_t from, std::size_t count) const {
    unsigned value = 0;
    for (std::size_t k = from; k < from + count; ++k) {
      const int digit = hex_digit(at(k));
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
  }

 private:
  wchar_t at(std::size_t k) const {
    const std::size_t padding = width_ - digits_.size();
    return k < padding ? L'0' : digits_[k - padding];
  }

  std::wstring_view digits_;
  std::size_t width_;
};

bool is_leap_year(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned days_in_month(unsigned year, unsigned month) {
  static constexpr std::array<unsigned, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Appends "yyyy/M/d H:mm:ss", or nothing when the digits form no valid date
// and time.
void append_date_time(std::wstring& out, std::wstring_view date_digits, std::wstring_view time_digits) {
  const PaddedHex date(date_digits, 8);
  const PaddedHex time(time_digits, 6);
  const auto year = date.group(0, 4), month = date.group(4, 2), day = date.group(6, 2);
  const auto hour = time.group(0, 2), minute = time.group(2, 2), second = time.group(4, 2);
  if (!year || !month || !day || !hour || !minute || !second) return;
  if (*year < 1 || *year > 9999 || *month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month))
    return;
  if (*hour > 23 || *minute > 59 || *second > 59) return;
  append_whole(out, *year, 4);
  out += L'/';
  append_whole(out, *month);
  out += L'/';
  append_whole(out, *day);
  out += L' ';
  append_whole(out, *hour);
  out += L':';
  append_whole(out, *minute, 2);
  out += L':';
  append_whole(out, *second, 2);
}

// The counter of code 992: hexadecimal digits up to the first that is none,
// written in decimal.
void append_counter(std::wstring& out, std::wstring_view digits) {
  constexpr std::size_t kWholeDigits = 16;  // what 64 bits hold
  const std::wstring_view hex = trim_view(digits);
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < hex.size() && hex_digit(hex[k]) >= 0; ++k) {
    if (k == kWholeDigits) {
      out += decimal_text(number_value(L"&h" + std::wstring(hex)));
      return;
    }
    value = value * 16 + static_cast<std::uint64_t>(hex_digit(hex[k]));
  }
  append_whole(out, value);
}

// Whether dropping these digits rounds the kept ones up, half to even.
bool rounds_up(wchar_t last_kept, std::wstring_view dropped) {
  if (dropped.front() != L'5') return dropped.front() > L'5';
  if (dropped.find_first_not_of(L'0', 1) != std::wstring_view::npos) return true;
  return (last_kept - L'0') % 2 == 1;
}

// The field's number rounded in decimal, half to even, exactly as its digits
// are written (1.015 to 2 decimals is 1.02, not the 1.01 of the binary
// 1.01499...). False, with nothing written, for what only the number value
// reads: a hexadecimal "&h" number, or more digits than the 15 that a
// number's decimal text shows.
bool append_rounded_decimal(std::wstring& out, std::wstring_view field, std::size_t decimals) {
  std::wstring_view rest = field;
  while (!rest.empty() && (rest.front() == L' ' || rest.front() == L'\t' || rest.front() == L'\r' || rest.front() == L'\n'))
    rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == L'&') return false;
  const bool negative = !rest.empty() && rest.front() == L'-';
  if (!rest.empty() && (rest.front() == L'-' || rest.front() == L'+')) rest.remove_prefix(1);
  const std::wstring_view whole = leading_digits(rest);
  rest.remove_prefix(whole.size());
  const std::wstring_view fraction = !rest.empty() && rest.front() == L'.' ? leading_digits(rest.substr(1)) : L"";
  if (whole.size() + fraction.size() > kMostDecimals) return false;

  // A leading 0 takes the carry of 9.96 -> 10.0.
  std::array<wchar_t, kMostDecimals + 1> digits{};
  std::size_t n = 0;
  digits[n++] = L'0';
  for (wchar_t c : whole) digits[n++] = c;
  const std::size_t kept = std::min(fraction.size(), decimals);
  for (wchar_t c : fraction.substr(0, kept)) digits[n++] = c;
  if (fraction.size() > kept && rounds_up(digits[n - 1], fraction.substr(kept))) {
    std::size_t k = n;
    while (digits[--k] == L'9') digits[k] = L'0';
    ++digits[k];
  }

  const std::wstring_view all(digits.data(), n);
  std::wstring_view int_part = all.substr(0, n - kept);
  std::wstring_view frac_part = all.substr(n - kept);
  int_part.remove_prefix(std::min(int_part.find_first_not_of(L'0'), int_part.size() - 1));
  frac_part = frac_part.substr(0, frac_part.find_last_not_of(L'0') + 1);  // npos + 1 is 0
  if (negative && (int_part != L"0" || !frac_part.empty())) out += L'-';
  out += int_part;
  if (!frac_part.empty()) {
    out += L'.';
    out += frac_part;
  }
  return true;
}

// The same through the number value, for what the decimal digits cannot
// round. The scaled value first goes through its 15-digit decimal text, so
// that binary noise does not decide a half.
void append_rounded(std::wstring& out, std::wstring_view field, long decimals) {
  const auto places = static_cast<std::size_t>(std::clamp(decimals, 0L, static_cast<long>(kMostDecimals)));
  if (append_rounded_decimal(out, field, places)) return;
  const double scale = std::pow(10.0, static_cast<double>(places));
  const double scaled = number_value(decimal_text(number_value(field) * scale));
  out += decimal_text(round_half_even(scaled) / scale);
}

enum class ColumnKind { record_field, master_field, term_id, counter, date_time };

struct Column {
  ColumnKind kind = ColumnKind::term_id;
  std::size_t field = 0;  // record field from 0, or master field from 1
};

// A code item's column: its number value; a code that is no whole number
// selects no field and gives the terminal number, as every unknown code.
Column column_of(std::wstring_view code_item) {
  const double code = number_value(code_item);
  if (code != std::floor(code)) return {};
  if (code >= 1 && code <= 100) return {ColumnKind::record_field, static_cast<std::size_t>(code) - 1};
  if (code >= 101 && code <= 300) return {ColumnKind::master_field, static_cast<std::size_t>(code) - 100};
  if (code == 992) return {ColumnKind::counter};
  if (code == 993) return {ColumnKind::date_time};
  return {};
}

// Rebuilds records by one file's column map.
class RecordMapper {
 public:
  RecordMapper(const std::vector<std::wstring_view>& entry_items, const ColumnSettings& settings)
      : settings_(settings), term_id_(decimal_text(settings.term_id)) {
    for (std::size_t j = 1; j < entry_items.size(); j += 2) columns_.push_back(column_of(entry_items[j]));
    looks_up_ = settings.master != nullptr &&
                std::any_of(columns_.begin(), columns_.end(),
                            [](const Column& column) { return column.kind == ColumnKind::master_field; });
  }

  // Starts loading the master lines of the records' keys.
  void prefetch(std::span<const std::wstring_view> records) {
    if (!looks_up_) return;
    keys_.clear();
    for (std::wstring_view record : records) {
      const std::wstring_view fields = fields_part(record);
      keys_.push_back(settings_.field_sep.empty() ? fields : fields.substr(0, find_text(fields, settings_.field_sep)));
    }
    settings_.master->prefetch(keys_);
  }

  void append(std::wstring& out, std::wstring_view record) {
    split_record(record);
    for (const Column& column : columns_) {
      append_value(out, column);
      out += settings_.field_sep;
    }
  }

 private:
  // The record's fields, and its extra parts: the text after the n-th 06 up
  // to the next 06 or the end (empty when there is none), in one pass.
  void split_record(std::wstring_view record) {
    const std::size_t mark = find_char(record, kExtraMark);
    split_into(record.substr(0, mark), settings_.field_sep, fields_);
    extras_ = {};
    if (mark == std::wstring_view::npos) return;
    std::wstring_view rest = record.substr(mark + 1);
    for (std::size_t n = 1; n < extras_.size(); ++n) {
      const std::size_t next = find_char(rest, kExtraMark);
      extras_[n] = rest.substr(0, next);
      if (next == std::wstring_view::npos) return;
      rest.remove_prefix(next + 1);
    }
  }

  void append_value(std::wstring& out, const Column& column) const {
    switch (column.kind) {
      case ColumnKind::record_field:
        if (column.field >= fields_.size()) return;
        if (is_rounded(column.field)) {
          append_rounded(out, fields_[column.field], settings_.point_dec);
        } else {
          out += fields_[column.field];
        }
        return;
      case ColumnKind::master_field:
        if (settings_.master != nullptr) out += settings_.master->field(fields_.front(), column.field);
        return;
      case ColumnKind::counter:
        append_counter(out, extras_[1]);
        return;
      case ColumnKind::date_time:
        append_date_time(out, extras_[2], extras_[3]);
        return;
      case ColumnKind::term_id:
        out += term_id_;
        return;
    }
  }

  bool is_rounded(std::size_t field) const {
    return settings_.point_col > 1 && static_cast<long>(field) == settings_.point_col;
  }

  const ColumnSettings& settings_;
  const std::wstring term_id_;
  std::vector<Column> columns_;
  bool looks_up_ = false;  // a master column, and a master
  std::vector<std::wstring_view> fields_;  // of the current record, reused
  std::array<std::wstring_view, 4> extras_;  // its counter, date and time from 1
  std::vector<std::wstring_view> keys_;    // of a batch, reused
};

// A fix_spec item's width in characters: the number value rounded to a
// whole number, 0 when it is none or negative.
std::size_t width_of(std::wstring_view item) {
  constexpr double kWidest = 1e9;  // keeps the conversion defined
  return static_cast<std::size_t>(std::clamp(round_half_even(number_value(item)), 0.0, kWidest));
}

void append_fitted(std::wstring& out, std::wstring_view field, std::size_t width, bool right) {
  const std::size_t kept = std::min(field.size(), width);
  if (right) {
    out.append(width - kept, L' ');
    out += field.substr(field.size() - kept);
  } else {
    out += field.substr(0, kept);
    out.append(width - kept, L' ');
  }
}

}  // namespace

MasterIndex::MasterIndex(std::wstring text, std::wstring field_sep)
    : text_(std::move(text)), field_sep_(std::move(field_sep)) {
  const auto lines = static_cast<std::size_t>(std::count(text_.begin(), text_.end(), L'\n')) + 1;
  slots_.resize(std::bit_ceil(2 * lines));
  const std::size_t mask = slots_.size() - 1;
  const std::wstring_view all = text_;
  for_each_piece(all, kMasterLineEnd, [&](std::wstring_view line) {
    if (line.empty()) return;
    const std::wstring_view key = key_of(line);
    const auto hash = static_cast<std::uint32_t>(key_hash(key));
    std::size_t i = hash & mask;
    for (; slots_[i].key_start != std::wstring_view::npos; i = (i + 1) & mask)
      if (slots_[i].hash == hash && key_at(slots_[i]) == key) return;  // the first line wins
    // A blank key is an empty view of nothing: it lies where its line does.
    const wchar_t* key_data = key.empty() ? line.data() : key.data();
    slots_[i] = {hash, static_cast<std::uint32_t>(key.size()), static_cast<std::size_t>(key_data - all.data())};
  });
}

std::wstring_view MasterIndex::key_at(const Slot& slot) const {
  return std::wstring_view(text_).substr(slot.key_start, slot.key_length);
}

std::wstring_view MasterIndex::key_of(std::wstring_view line) const {
  return trim_view(field_sep_.empty() ? line : line.substr(0, find_text(line, field_sep_)));
}

std::size_t MasterIndex::find(std::wstring_view trimmed_key) const {
  if (slots_.empty()) return std::wstring_view::npos;
  const auto hash = static_cast<std::uint32_t>(key_hash(trimmed_key));
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].key_start != std::wstring_view::npos; i = (i + 1) & mask) {
    if (slots_[i].hash == hash && key_at(slots_[i]) == trimmed_key) return slots_[i].key_start + slots_[i].key_length;
  }
  return std::wstring_view::npos;
}

void MasterIndex::prefetch(std::span<const std::wstring_view> keys) const {
  constexpr std::size_t kAtOnce = 32;
  constexpr std::size_t kCacheLine = 64;
  constexpr std::size_t kLinePrefetch = 3 * kCacheLine;  // a line of about 40 characters wherever it starts
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  std::array<std::size_t, kAtOnce> first_slots{};
  for (std::size_t begin = 0; begin < keys.size(); begin += kAtOnce) {
    const std::size_t count = std::min(kAtOnce, keys.size() - begin);
    // All the slots first, so that their loads overlap; then the lines.
    for (std::size_t i = 0; i < count; ++i) {
      first_slots[i] = key_hash(trim_view(keys[begin + i])) & mask;
      __builtin_prefetch(&slots_[first_slots[i]]);
    }
    for (std::size_t i = 0; i < count; ++i) {
      const Slot& slot = slots_[first_slots[i]];
      if (slot.key_start == std::wstring_view::npos) continue;
      const auto* line = reinterpret_cast<const char*>(text_.data() + slot.key_start);
      for (std::size_t offset = 0; offset < kLinePrefetch; offset += kCacheLine) __builtin_prefetch(line + offset);
    }
  }
}

std::wstring_view MasterIndex::field(std::wstring_view key, std::size_t n) const {
  if (n == 0 || field_sep_.empty()) return {};
  const std::size_t key_end = find(trim_view(key));
  if (key_end == std::wstring_view::npos) return {};
  // The line after its key; no separator stands between the key and the
  // first one after it.
  std::wstring_view rest = std::wstring_view(text_).substr(key_end);
  rest = rest.substr(0, find_text(rest, kMasterLineEnd));
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t sep = find_text(rest, field_sep_, start);
    if (sep == std::wstring_view::npos) return {};
    start = sep + field_sep_.size();
  }
  return rest.substr(start, find_text(rest, field_sep_, start) - start);
}

namespace {

// The column map's items, or nothing when the entry holds none (a name only).
std::optional<std::vector<std::wstring_view>> column_map(std::wstring_view file_entry) {
  std::vector<std::wstring_view> items;
  split_into(file_entry, L",", items);
  if (items.size() < 2) return std::nullopt;
  return items;
}

std::wstring title_line(const std::vector<std::wstring_view>& items, const ColumnSettings& settings) {
  std::wstring line;
  for (std::size_t j = 2; j < items.size(); j += 2) {
    line += items[j];
    line += settings.field_sep;
  }
  return line + settings.record_sep;
}

// Calls emit(mapped record + record_sep) for the title line, when there is
// one, and for every record; sample() as rebuild_records says.
template <class Emit, class Sample>
void map_records(std::wstring_view text, const std::vector<std::wstring_view>& items, const ColumnSettings& settings,
                 Emit&& emit, Sample&& sample) {
  if (settings.title_line) emit(std::wstring_view(title_line(items, settings)));
  RecordMapper mapper(items, settings);
  rebuild_records(
      text, settings.record_sep, [&](std::span<const std::wstring_view> batch) { mapper.prefetch(batch); },
      [&](std::wstring& out, std::wstring_view record, std::size_t index) {
        mapper.append(out, record);
        if (settings.progress) settings.progress(index);
      },
      emit, sample);
}

// Cuts the fields of a record to their widths.
class Fitter {
 public:
  Fitter(std::wstring_view fix_spec, bool right, std::wstring_view field_sep) : right_(right), field_sep_(field_sep) {
    for_each_piece(fix_spec, L",", [this](std::wstring_view item) { widths_.push_back(width_of(item)); });
  }

  void fit(std::wstring& out, std::wstring_view record) const {
    std::size_t m = 0;
    for_each_piece(record, field_sep_, [&](std::wstring_view field) {
      append_fitted(out, field, m < widths_.size() ? widths_[m] : 0, right_);
      ++m;
    });
  }

 private:
  std::vector<std::size_t> widths_;
  bool right_;
  std::wstring_view field_sep_;
};

const auto kNothingToLoad = [](std::span<const std::wstring_view>) {};

}  // namespace

std::wstring map_columns(std::wstring_view text, std::wstring_view file_entry, const ColumnSettings& settings) {
  const auto items = column_map(file_entry);
  if (!items) return std::wstring(text);
  std::wstring result;
  GrowingOutput<std::wstring> output(result, text.size());
  map_records(
      text, *items, settings, [&](std::wstring_view record) { result += record; },
      [&](std::size_t done) { output.sample(done); });
  return result;
}

std::wstring fixed_width(std::wstring_view mapped, std::wstring_view fix_spec, bool fix_right,
                         std::wstring_view field_sep, std::wstring_view record_sep) {
  if (fix_spec.empty()) return std::wstring(mapped);
  const Fitter fitter(fix_spec, fix_right, field_sep);
  std::wstring out;
  GrowingOutput<std::wstring> output(out, mapped.size());
  rebuild_records(
      mapped, record_sep, kNothingToLoad,
      [&](std::wstring& buffer, std::wstring_view record, std::size_t) { fitter.fit(buffer, record); },
      [&](std::wstring_view record) { out += record; }, [&](std::size_t done) { output.sample(done); });
  return out;
}

EncodedFile encode_file(std::wstring_view text, std::wstring_view file_entry, const ColumnSettings& settings,
                        const FixedWidths& widths, CodePage cp) {
  EncodedFile encoded;
  encoded.has_fixed = !widths.spec.empty();
  const auto items = column_map(file_entry);
  if (!items || settings.record_sep.empty()) {
    // Nothing to map, or no records to map one by one: the whole text at once.
    const std::wstring mapped = map_columns(text, file_entry, settings);
    append_encoded(encoded.mapped, mapped, cp);
    if (encoded.has_fixed)
      append_encoded(encoded.fixed, fixed_width(mapped, widths.spec, widths.right, settings.field_sep,
                                                settings.record_sep), cp);
    return encoded;
  }
  const Fitter fitter(widths.spec, widths.right, settings.field_sep);
  GrowingOutput<std::string> mapped_output(encoded.mapped, text.size());
  GrowingOutput<std::string> fixed_output(encoded.fixed, text.size());
  std::wstring fitted;
  const auto emit = [&](std::wstring_view record) {
    append_encoded(encoded.mapped, record, cp);
    if (!encoded.has_fixed) return;
    // As fixed_width would cut the mapped text: record by record.
    const std::wstring_view fields = record.substr(0, record.size() - settings.record_sep.size());
    if (holds_no_record(fields)) return;
    fitted.clear();
    fitter.fit(fitted, fields);
    fitted += settings.record_sep;
    append_encoded(encoded.fixed, fitted, cp);
  };
  map_records(text, *items, settings, emit, [&](std::size_t done) {
    mapped_output.sample(done);
    if (encoded.has_fixed) fixed_output.sample(done);
  });
  return encoded;
}

std::wstring date_time_text(std::wstring_view date_digits, std::wstring_view time_digits) {
  std::wstring text;
  append_date_time(text, date_digits, time_digits);
  return text;
}

}  // namespace kyr
