#include "download/records.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

#include "platform/numbers.h"
#include "platform/text.h"

namespace kyr {

namespace {

constexpr wchar_t kRecordEnd = L'\x02';
constexpr wchar_t kFieldMark = L'\x03';
constexpr wchar_t kExtraMark = L'\x06';
constexpr auto npos = std::wstring_view::npos;

// A record as the terminal sent it, without its identifier and trailer.
struct SentRecord {
  std::wstring_view id;
  std::wstring_view fields;  // still separated by 03
};

enum class PieceKind { record, deleted, unfiled };

// What a piece (the text up to a 02) holds: a record for the files, one that
// was deleted on the terminal, or one that no file can take (no 03 after an
// identifier, nothing left once the trailer is gone).
PieceKind read_piece(std::wstring_view piece, SentRecord& record) {
  const std::size_t id_end = find_char(piece, kFieldMark);
  if (id_end == npos) return PieceKind::unfiled;
  std::wstring_view fields = piece.substr(id_end + 1);
  // The deletion mark is looked for before the trailer goes: a record that
  // is nothing but "." and its trailer is no deleted one.
  const std::wstring_view first = fields.substr(0, find_char(fields, kFieldMark));
  if (first.empty() || first == L".") return PieceKind::deleted;
  fields.remove_suffix(1);
  if (fields.empty()) return PieceKind::unfiled;
  record = {piece.substr(0, id_end), fields};
  return PieceKind::record;
}

bool is_plain_decimal(std::wstring_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

void append_fields(std::wstring& text, std::wstring_view fields, std::wstring_view field_sep) {
  for (std::size_t mark; (mark = find_char(fields, kFieldMark)) != npos; fields.remove_prefix(mark + 1)) {
    text.append(fields.substr(0, mark));
    text.append(field_sep);
  }
  text.append(fields);
}

// Sorts the records into their files as they arrive.
class FileSorter {
 public:
  explicit FileSorter(const StreamLayout& layout) : layout_(layout) {}

  void add(const SentRecord& record, std::wstring_view piece) {
    if (const std::optional<std::size_t> file = file_of(record.id)) {
      store(*file, record.fields);
    } else if (!refused_.contains(record.id)) {
      // No positive identifier: no file would ever take it.
      unfile(piece);
    }
  }

  void unfile(std::wstring_view piece) { result_.unfiled.push_back(piece); }

  ReceivedRecords take() { return std::move(result_); }

  // Once the first records show how the text divides among the files, each
  // file grows once for its share of the rest: growing a large text by
  // doubling copies all of it each time.
  void grow_for_the_rest(std::size_t consumed, std::size_t total) {
    const double scale = static_cast<double>(total) / static_cast<double>(consumed) * 1.125;
    for (ReceivedFile& file : result_.files)
      file.text.reserve(static_cast<std::size_t>(static_cast<double>(file.text.size()) * scale));
  }

 private:
  // The index of the identifier's file, added when new; nothing when its
  // records are not stored.
  std::optional<std::size_t> file_of(std::wstring_view id) {
    std::vector<ReceivedFile>& files = result_.files;
    if (last_ < files.size() && files[last_].id == id) return last_;
    for (std::size_t i = 0; i < files.size(); ++i)
      if (files[i].id == id) return last_ = i;
    if (number_value(id) <= 0 || refused_.contains(id)) return std::nullopt;
    if (!is_plain_decimal(id)) return refuse(id, result_.not_numbers);
    if (files.size() == kMaxDownloadFiles) return refuse(id, result_.beyond_limit);
    files.push_back({.id = std::wstring(id)});
    cuts_extra_.push_back(!(layout_.has_column_map && layout_.has_column_map(id)));
    return last_ = files.size() - 1;
  }

  std::nullopt_t refuse(std::wstring_view id, std::vector<std::wstring>& list) {
    refused_.insert(id);
    list.emplace_back(id);
    return std::nullopt;
  }

  // The extra parts only serve a column map. Without one, the two
  // separators that lead up to them go with them.
  void store(std::size_t file, std::wstring_view fields) {
    std::wstring& text = result_.files[file].text;
    const std::size_t start = text.size();
    const std::size_t extra = cuts_extra_[file] ? find_char(fields, kExtraMark) : npos;
    append_fields(text, fields.substr(0, extra), layout_.field_sep);
    if (extra != npos) text.resize(text.size() - std::min(text.size() - start, 2 * layout_.field_sep.size()));
    text.append(layout_.record_sep);
    ++result_.files[file].records;
  }

  const StreamLayout& layout_;
  ReceivedRecords result_;
  std::vector<bool> cuts_extra_;  // per file: no column map
  // Views into the received text, which outlives the sorter.
  std::unordered_set<std::wstring_view> refused_;
  std::size_t last_ = 0;  // records of one file mostly come in a row
};

// The records of a file's text; the empty ones, the piece after the final
// record_sep among them, are no records.
std::vector<std::wstring_view> records_of(std::wstring_view text, std::wstring_view record_sep) {
  std::vector<std::wstring_view> records;
  if (!record_sep.empty()) {
    for (std::size_t end; (end = find_text(text, record_sep)) != npos; text.remove_prefix(end + record_sep.size()))
      if (end != 0) records.push_back(text.substr(0, end));
  }
  if (!text.empty()) records.push_back(text);
  return records;
}

std::wstring_view first_field(std::wstring_view record, std::wstring_view field_sep) {
  return field_sep.empty() ? record : record.substr(0, find_text(record, field_sep));
}

// Reads a record's fields one after the other; past the last one, empty.
class FieldReader {
 public:
  FieldReader(std::wstring_view record, std::wstring_view field_sep) : rest_(record), sep_(field_sep) {}

  bool done() const { return done_; }

  std::wstring_view next() {
    if (done_) return {};
    const std::size_t end = sep_.empty() ? npos : find_text(rest_, sep_);
    const std::wstring_view field = rest_.substr(0, end);
    if (end == npos)
      done_ = true;
    else
      rest_.remove_prefix(end + sep_.size());
    return field;
  }

 private:
  std::wstring_view rest_;
  std::wstring_view sep_;
  bool done_ = false;
};

// Whether a column's number (from 1) occurs as text inside the rule, worked
// out once per column.
class SummedColumns {
 public:
  explicit SummedColumns(std::wstring rule) : rule_(std::move(rule)) {}

  bool operator()(std::size_t column) {
    while (known_.size() <= column) known_.push_back(rule_.find(std::to_wstring(known_.size())) != npos);
    return known_[column];
  }

 private:
  std::wstring rule_;
  std::vector<bool> known_;  // by column number; 0 unused
};

// The carried record's fields, summed with the other record's where the rule
// says so. The carried record decides how many fields there are.
void merge(std::wstring& out, std::wstring_view carried, std::wstring_view other, std::wstring_view field_sep,
           SummedColumns& summed) {
  out.clear();
  FieldReader carried_fields(carried, field_sep);
  FieldReader other_fields(other, field_sep);
  for (std::size_t column = 1; !carried_fields.done(); ++column) {
    if (column > 1) out += field_sep;
    const std::wstring_view field = carried_fields.next();
    const std::wstring_view added = other_fields.next();
    if (summed(column))
      out += decimal_text(number_value(field) + number_value(added));
    else
      out += field;
  }
}

}  // namespace

ReceivedRecords split_records(std::wstring_view received, const StreamLayout& layout) {
  constexpr std::size_t kSampleRecords = 4096;
  const std::size_t total = received.size();
  FileSorter sorter(layout);
  std::size_t count = 0;
  SentRecord record;
  for (std::size_t end; (end = find_char(received, kRecordEnd)) != npos; received.remove_prefix(end + 1)) {
    const std::wstring_view piece = received.substr(0, end);
    if (!piece.empty()) {
      switch (read_piece(piece, record)) {
        case PieceKind::record: sorter.add(record, piece); break;
        case PieceKind::unfiled: sorter.unfile(piece); break;
        case PieceKind::deleted: break;
      }
    }
    if (++count == kSampleRecords) sorter.grow_for_the_rest(total - received.size() + end + 1, total);
  }
  return sorter.take();
}

std::wstring unfiled_text(std::wstring_view received, const std::vector<std::wstring_view>& records,
                          const std::vector<std::size_t>& removed_01s) {
  std::wstring text;
  auto removed = removed_01s.begin();
  for (const std::wstring_view record : records) {
    const auto start = static_cast<std::size_t>(record.data() - received.data());
    const std::size_t end = start + record.size();
    removed = std::lower_bound(removed, removed_01s.end(), start);
    // A 01 right before the record's 02 was the record's too.
    for (std::size_t at = start;; ++removed) {
      if (removed == removed_01s.end() || *removed > end) {
        text.append(received.substr(at, end - at));
        break;
      }
      text.append(received.substr(at, *removed - at));
      text += L'\x01';
      at = *removed;
    }
    text += L"\r\n";
  }
  return text;
}

std::wstring apply_subtotal(std::wstring_view text, std::wstring_view rule, std::wstring_view field_sep,
                            std::wstring_view record_sep) {
  std::wstring spec = trim(rule);
  if (spec.empty()) return std::wstring(text);
  std::vector<std::wstring_view> records = records_of(text, record_sep);
  std::stable_sort(records.begin(), records.end(),
                   [](std::wstring_view a, std::wstring_view b) { return icompare(a, b) < 0; });

  SummedColumns summed(std::move(spec));
  std::wstring out;
  out.reserve(text.size());
  // A merge reads the carried record while writing the next one: two
  // buffers in turn, reused, so that merging allocates nothing per record.
  std::wstring buffers[2];
  std::size_t turn = 0;
  std::wstring_view carried;  // empty: none yet (no record is empty)
  for (const std::wstring_view record : records) {
    if (!carried.empty() && first_field(carried, field_sep) == first_field(record, field_sep)) {
      std::wstring& buffer = buffers[turn];
      turn ^= 1;
      merge(buffer, carried, record, field_sep, summed);
      carried = buffer;
      continue;
    }
    if (!carried.empty()) {
      out += carried;
      out += record_sep;
    }
    carried = record;
  }
  out += carried;
  return out;
}

}  // namespace kyr
