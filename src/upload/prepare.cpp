#include "upload/prepare.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <utility>

#include "platform/numbers.h"
#include "platform/text_file.h"

namespace kyr {

std::string lookup_file_bytes(std::string file, CodePage cp) {
  std::string bytes = text_file_bytes(std::move(file), cp);
  std::erase(bytes, '\0');
  return bytes;
}

namespace {

constexpr wchar_t kFieldEnd = 0x01;
constexpr std::wstring_view kBatchMark = L"\x05\x05";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::wstring_view kWideCrLf = L"\r\n";
// The header line is looked for in this many characters of a file.
constexpr std::size_t kHeaderWindow = 256;
constexpr std::size_t kOlderHeaderWindow = 128;
constexpr std::size_t kEndOfTableFields = 16;
constexpr std::size_t kOlderEndOfTableFields = 42;
constexpr std::size_t kMaxBatchList = 81;
// Progress is shown every so many lines.
constexpr std::size_t kProgressLines = 1000;
// The sort sorts runs of this many lines, then merges them, reporting
// progress between the steps.
constexpr std::size_t kSortRun = std::size_t{1} << 16;

// Upper case, digits and letters only.
std::wstring search_text(std::wstring_view field) {
  std::wstring out;
  for (wchar_t ch : to_upper(field)) {
    if ((ch >= L'0' && ch <= L'9') || (ch >= L'A' && ch <= L'Z')) out += ch;
  }
  return out;
}

void append_field(std::wstring& record, std::size_t number, std::wstring_view field, const TableLayout& layout) {
  if (number == layout.search_field) {
    record += search_text(field);
  } else {
    record += field;
  }
  record += kFieldEnd;
}

// Whether a record line with this key goes to the terminal: a key that is
// blank, or whose first character is a control character or a double-byte
// one (negative as a 16-bit code), builds none.
bool key_accepted(std::wstring_view record, CodePage cp) {
  return !trim(record.substr(0, kKeyChars)).empty() && ansi_code(record.front(), cp) > 31;
}

std::string_view byte_slice(std::string_view bytes, std::size_t start, std::size_t width) {
  if (start >= bytes.size()) return {};
  return bytes.substr(start, width);
}

std::wstring fixed_width_record(std::wstring_view line, const TableLayout& layout) {
  const std::string bytes = encode(line, layout.cp);
  std::wstring record = record_key(decode(byte_slice(bytes, 0, layout.widths[0]), layout.cp));
  record += kFieldEnd;
  std::size_t position = layout.widths[0];
  for (std::size_t f = 1; f < layout.widths.size(); ++f) {
    append_field(record, f, decode(byte_slice(bytes, position, layout.widths[f]), layout.cp), layout);
    position += layout.widths[f];
  }
  return record;
}

std::wstring separated_record(std::wstring_view line, const TableLayout& layout) {
  std::wstring record;
  std::size_t index = 0;
  for_each_piece(line, layout.separator, [&](std::wstring_view piece) {
    if (index == 0) {
      record = record_key(piece);
      record += kFieldEnd;
    } else {
      append_field(record, index, piece, layout);
    }
    ++index;
  });
  return record;
}

// The record line of a main line, whether or not the terminal takes it.
std::wstring any_main_record(std::wstring_view line, const TableLayout& layout) {
  return layout.widths.empty() ? separated_record(line, layout) : fixed_width_record(line, layout);
}

// Sorts with the progress called between the steps, so that the window
// stays alive however long the file: runs sorted, then merged pairwise. A
// second thread takes every other run and every other merge; the progress
// is called from this thread only.
template <typename T, typename Less>
void sort_in_steps(std::vector<T>& items, Less less, const std::function<void()>& step) {
  const std::size_t n = items.size();
  const auto at = [&items, n](std::size_t i) { return items.begin() + static_cast<std::ptrdiff_t>(std::min(i, n)); };
  // Calls work(k) for the k of [0, count): the odd ones on a second thread.
  const auto share = [&step](std::size_t count, const auto& work) {
    if (count < 2) {
      if (count == 1) work(0);
      step();
      return;
    }
    std::jthread helper([&] {
      for (std::size_t k = 1; k < count; k += 2) work(k);
    });
    for (std::size_t k = 0; k < count; k += 2) {
      work(k);
      step();
    }
  };
  share((n + kSortRun - 1) / kSortRun, [&](std::size_t k) { std::sort(at(k * kSortRun), at((k + 1) * kSortRun), less); });
  for (std::size_t width = kSortRun; width < n; width *= 2) {
    const std::size_t pairs = (n + 2 * width - 1) / (2 * width);
    share(pairs, [&](std::size_t k) {
      const std::size_t first = k * 2 * width;
      if (first + width < n) std::inplace_merge(at(first), at(first + width), at(first + 2 * width), less);
    });
  }
}

// The source trimmed and without its header line.
std::string_view without_header(std::string_view source, bool header, CodePage cp) {
  std::string_view text = trim_bytes(source);
  if (header && !text.empty()) {
    // Twice the window in bytes holds the window's characters.
    const std::wstring head = decode(text.substr(0, 2 * kHeaderWindow + 2), cp);
    const std::size_t end = std::wstring_view(head).substr(0, kHeaderWindow).find(kWideCrLf);
    const std::size_t dropped = end == std::wstring::npos ? 1 : end + kWideCrLf.size();
    text.remove_prefix(encoded_length(std::wstring_view(head).substr(0, dropped), cp));
  }
  return text;
}

// CR LF and 01 are line ends; lone CR and LF go. Neither byte can be the
// trail byte of a double-byte character.
bool line_ends_normal(std::string_view text) {
  if (text.find('\x01') != std::string_view::npos) return false;
  std::size_t line_feeds = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', lf + 1)) {
    if (lf == 0 || text[lf - 1] != '\r') return false;
    ++line_feeds;
  }
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r')) == line_feeds;
}

std::string normalise_line_ends(std::string_view text) {
  // Each 01 grows by one byte.
  std::string out(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\x01')), '\0');
  std::size_t size = 0;
  const auto put = [&](std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(size));
    size += bytes.size();
  };
  // Line by line; a line without a CR or 01 inside (nearly all) is copied
  // whole.
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    const bool crlf = lf != std::string_view::npos && line.ends_with('\r');
    if (crlf) line.remove_suffix(1);
    // (Two single-byte searches: find_first_of looks up every byte in turn.)
    if (line.find('\r') == std::string_view::npos && line.find('\x01') == std::string_view::npos) {
      put(line);
    } else {
      for (const char byte : line) {
        if (byte == '\x01') {
          put(kCrLf);
        } else if (byte != '\r') {
          out[size++] = byte;
        }
      }
    }
    if (crlf) put(kCrLf);
  }
  out.resize(size);
  return out;
}

// One line of a prepared file and the record line it builds, both as bytes
// in their own stores.
struct Line {
  std::string_view text;
  std::size_t record_start = 0;
  std::uint32_t record_size = 0;
  std::uint32_t key_size = 0;  // the record's bytes before its first 01
  bool builds_record = false;
};

std::uint64_t big_endian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i)
    value = (value << 8) | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
  return value;
}

// The search field of an ASCII line: upper case, digits and letters only.
void append_search_bytes(std::string& out, std::string_view field) {
  for (char c : field) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) out += c;
  }
}

// The key as a record carries it, for ASCII text: trimmed, padded and cut
// to 24 bytes (one byte a character).
void append_ascii_key(std::string& out, std::string_view prefix, std::string_view key) {
  const std::size_t start = out.size();
  out += prefix;
  out += trim_bytes(key);
  out.resize(start + kKeyChars, ' ');
}

// The lines of one file, their record lines and their order.
class PreparedFile {
 public:
  // The text is the source itself when its line ends are already CR LF
  // (nearly always), else a normalised copy held here.
  PreparedFile(std::string_view source, const TableLayout& layout, std::size_t file_number)
      : text_(source), layout_(layout), file_number_(file_number) {
    if (!line_ends_normal(text_)) {
      normalised_ = normalise_line_ends(text_);
      text_ = normalised_;
    }
  }

  // Builds every line's record line, reporting progress as it goes. The
  // count shown is the file's lines and the one after them.
  void build(std::size_t file_index, const PrepareProgress& progress) {
    const std::vector<std::string_view> pieces = split_lines(text_);
    total_ = pieces.size() + 1;
    lines_.reserve(pieces.size());
    // A record line holds the line's bytes, a padded key and a 01 a field.
    records_.reserve(text_.size() + pieces.size() * (kKeyChars + 8));
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (progress && (k + 1) % kProgressLines == 0) progress(k + 1, total_);
      if (pieces[k].empty()) continue;
      Line line{.text = pieces[k]};
      set_record(line, file_index);
      lines_.push_back(line);
    }
  }

  // By record key in code-page byte order, then by the whole line. The
  // sort moves small items that hold the key's first 16 bytes as two
  // big-endian numbers, where most comparisons end.
  void sort(const std::function<void()>& step) {
    struct Item {
      std::uint64_t head[2];
      std::uint32_t line;
    };
    std::vector<Item> items(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const std::string_view head = key(lines_[i]).substr(0, 16);
      items[i] = {{big_endian(head.substr(0, 8)), big_endian(head.substr(std::min<std::size_t>(8, head.size())))},
                  static_cast<std::uint32_t>(i)};
    }
    const auto less = [this](const Item& a, const Item& b) {
      if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
      if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
      const Line& line_a = lines_[a.line];
      const Line& line_b = lines_[b.line];
      const int by_key = key(line_a).compare(key(line_b));
      if (by_key != 0) return by_key < 0;
      return line_a.text < line_b.text;
    };
    sort_in_steps(items, less, step);
    std::vector<Line> sorted;
    sorted.reserve(lines_.size());
    for (const Item& item : items) sorted.push_back(lines_[item.line]);
    lines_.swap(sorted);
  }

  // The clean-up of the sorted text: trimmed as a whole, so that the first
  // line loses its leading blanks and the last its trailing ones, and a
  // line that is left empty is dropped.
  void trim_ends(std::size_t file_index) {
    if (lines_.empty()) return;
    retrim(lines_.front(), file_index, true);
    if (lines_.front().text.empty()) lines_.erase(lines_.begin());
    if (lines_.empty()) return;
    retrim(lines_.back(), file_index, false);
    if (lines_.back().text.empty()) lines_.pop_back();
  }

  std::size_t total() const { return total_; }

  // The record lines are appended; only the lines are needed from here.
  void drop_records() { std::string().swap(records_); }

  std::string copy() const {
    std::string out;
    std::size_t size = kCrLf.size();
    for (const Line& line : lines_) size += line.text.size() + kCrLf.size();
    out.reserve(size);
    for (const Line& line : lines_) {
      out += line.text;
      out += kCrLf;
    }
    out += kCrLf;
    return out;
  }

  void append_records(std::string& buffer) const {
    std::size_t size = buffer.size();
    for (const Line& line : lines_) size += line.builds_record ? line.record_size + kCrLf.size() : 0;
    buffer.reserve(size);
    for (const Line& line : lines_) {
      if (!line.builds_record) continue;
      buffer.append(records_, line.record_start, line.record_size);
      buffer += kCrLf;
    }
  }

 private:
  std::string_view key(const Line& line) const {
    return std::string_view(records_).substr(line.record_start, line.key_size);
  }

  void set_record(Line& line, std::size_t file_index) {
    line.record_start = records_.size();
    if (!ascii_record(line, file_index)) wide_record(line, file_index);
    line.record_size = static_cast<std::uint32_t>(records_.size() - line.record_start);
  }

  // Most lookup files are plain ASCII with a one-byte separator: their
  // record is cut from the bytes directly, the same record main_record()
  // and secondary_record() build from the text. False for any other line.
  bool ascii_record(Line& line, std::size_t file_index) {
    if (!layout_.widths.empty() || !ascii_separator() || !is_ascii(line.text)) return false;
    const std::string_view separator = ascii_separator_;
    const bool main = file_number_ == 0;
    std::string_view text = main ? line.text : trim_bytes(line.text);
    if (!main && text.empty()) {
      line.builds_record = false;
      line.key_size = 0;
      return true;
    }
    std::size_t f = 0;
    if (main && separator.size() == 1 && layout_.search_field == 0) {
      // The fields as they stand, each separator turned into a field end.
      const std::size_t end = text.find(separator[0]);
      append_ascii_key(records_, {}, text.substr(0, end));
      records_ += '\x01';
      ++f;
      if (end != std::string_view::npos) {
        const std::size_t fields = records_.size();
        records_ += text.substr(end + 1);
        records_ += '\x01';
        std::replace(records_.begin() + static_cast<std::ptrdiff_t>(fields), records_.end(), separator[0], '\x01');
      }
    } else {
      while (true) {
        const std::size_t end = separator.empty() ? std::string_view::npos : text.find(separator);
        const std::string_view piece = text.substr(0, end);
        if (f == 0) {
          append_ascii_key(records_, main ? std::string_view() : secondary_prefix_, piece);
          records_ += '\x01';
        } else if (main || f == 1) {
          if (main && f == layout_.search_field) {
            append_search_bytes(records_, piece);
          } else {
            records_ += piece;
          }
          records_ += '\x01';
        }
        ++f;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + separator.size());
      }
    }
    line.key_size = kKeyChars;
    if (main) {
      const char first = records_[line.record_start];
      line.builds_record = trim_bytes(line.text).size() > 0 && first != ' ' && static_cast<unsigned char>(first) > 31;
    } else {
      if (f < 2) throw TableError(TableError::Kind::no_second_field, file_index, decode(trim_bytes(line.text), layout_.cp));
      line.builds_record = true;
    }
    return true;
  }

  void wide_record(Line& line, std::size_t file_index) {
    const std::wstring text = decode(line.text, layout_.cp);
    std::wstring record;
    if (file_number_ == 0) {
      // A line that builds no record still sorts by its key.
      record = any_main_record(text, layout_);
      line.builds_record = !trim(text).empty() && key_accepted(record, layout_.cp);
    } else {
      try {
        record = secondary_record(text, file_number_, layout_);
      } catch (const TableError& error) {
        throw TableError(error.kind(), file_index, text);
      }
      line.builds_record = !record.empty();
    }
    const std::size_t key_chars = std::min(record.size(), kKeyChars);
    line.key_size = static_cast<std::uint32_t>(encoded_length(std::wstring_view(record).substr(0, key_chars), layout_.cp));
    records_ += encode(record, layout_.cp);
  }

  bool ascii_separator() {
    if (!ascii_checked_) {
      ascii_checked_ = true;
      ascii_separator_ok_ = is_ascii(layout_.separator);
      ascii_separator_.assign(layout_.separator.begin(), layout_.separator.end());
      if (file_number_ > 0) secondary_prefix_ = "x" + std::to_string(file_number_);
    }
    return ascii_separator_ok_;
  }

  void retrim(Line& line, std::size_t file_index, bool front) {
    std::string_view text = line.text;
    while (!text.empty() && (front ? text.front() : text.back()) == ' ') {
      if (front) {
        text.remove_prefix(1);
      } else {
        text.remove_suffix(1);
      }
    }
    if (text.size() == line.text.size()) return;
    line.text = text;
    if (!text.empty()) set_record(line, file_index);
  }

  std::string_view text_;
  std::string normalised_;
  std::string records_;
  const TableLayout& layout_;
  std::size_t file_number_;
  std::vector<Line> lines_;
  std::size_t total_ = 0;
  bool ascii_checked_ = false;
  bool ascii_separator_ok_ = false;
  std::string ascii_separator_;
  std::string secondary_prefix_;
};

// The older build's header rule: the text up to the first CR LF within the
// first 128 characters, else those 128 characters.
std::wstring_view skip_older_header(std::wstring_view text) {
  const std::size_t end = text.substr(0, kOlderHeaderWindow).find(kWideCrLf);
  if (end == std::wstring_view::npos) return text.substr(std::min(text.size(), kOlderHeaderWindow));
  return text.substr(end + kWideCrLf.size());
}

std::vector<std::wstring_view> record_pieces(std::wstring_view record) {
  std::vector<std::wstring_view> pieces;
  for_each_piece(record, std::wstring_view(&kFieldEnd, 1), [&](std::wstring_view piece) { pieces.push_back(piece); });
  // The piece after the final 01 is no field.
  if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  return pieces;
}

std::wstring merged_group(const std::vector<std::wstring>& lines, std::size_t first, std::size_t end,
                          const BatchMerge& merge, CodePage cp) {
  std::wstring batches;
  bool batches_full = false;
  double quantity = 0;
  for (std::size_t i = first; i < end; ++i) {
    const std::vector<std::wstring_view> pieces = record_pieces(lines[i]);
    if (merge.quantity_field > 0 && merge.quantity_field < pieces.size())
      quantity += number_value(pieces[merge.quantity_field]);
    if (batches_full) continue;
    std::wstring batch = merge.batch_field < pieces.size() ? std::wstring(pieces[merge.batch_field]) : L"";
    if (batch.size() < 2) batch.insert(0, 2 - batch.size(), L' ');
    batch.insert(batch.begin(), static_cast<wchar_t>(encoded_length(batch, cp)));
    if (batches.size() + batch.size() < kMaxBatchList) {
      batches += batch;
    } else {
      batches_full = true;
    }
  }
  const std::vector<std::wstring_view> pieces = record_pieces(lines[first]);
  std::wstring merged;
  for (std::size_t f = 0; f < pieces.size(); ++f) {
    if (f == merge.batch_field && f > 0) {
      // left empty
    } else if (f == merge.quantity_field && f > 0) {
      merged += decimal_text(quantity);
    } else {
      merged += pieces[f];
    }
    merged += kFieldEnd;
  }
  merged += kBatchMark;
  merged += batches;
  return merged;
}

}  // namespace

TableError::TableError(Kind kind, std::size_t file, std::wstring line, std::size_t line_number)
    : std::runtime_error("lookup file line cannot become a record"),
      kind_(kind),
      file_(file),
      line_(std::move(line)),
      line_number_(line_number) {}

std::wstring record_key(std::wstring_view text) {
  std::wstring key = trim(text);
  key.resize(kKeyChars, L' ');
  return key;
}

std::wstring main_record(std::wstring_view line, const TableLayout& layout) {
  if (trim(line).empty()) return {};
  std::wstring record = any_main_record(line, layout);
  if (!key_accepted(record, layout.cp)) return {};
  return record;
}

std::wstring secondary_record(std::wstring_view line, std::size_t file_number, const TableLayout& layout) {
  const std::wstring text = trim(line);
  if (text.empty()) return {};
  std::wstring record;
  std::size_t pieces = 0;
  for_each_piece(text, layout.separator, [&](std::wstring_view piece) {
    const std::size_t index = pieces++;
    if (index == 0) {
      record = record_key(L"x" + std::to_wstring(file_number) + trim(piece));
      record += kFieldEnd;
    } else if (index == 1) {
      record += piece;
      record += kFieldEnd;
    }
  });
  if (pieces < 2) throw TableError(TableError::Kind::no_second_field, 0, text);
  return record;
}

std::wstring end_of_table(std::size_t fields) {
  std::wstring record = record_key(L"x");
  record += kFieldEnd;
  for (std::size_t f = 0; f < fields; ++f) {
    record += L'_';
    record += kFieldEnd;
  }
  return record;
}

std::string unsorted_copy(std::string_view source, bool header, CodePage cp) {
  return normalise_line_ends(without_header(source, header, cp));
}

Preparation prepare_tables(const std::vector<LookupFile>& files, bool header, const TableLayout& layout,
                           const PrepareProgress& progress) {
  Preparation preparation;
  std::string secondary_records;
  for (std::size_t i = 0; i < files.size(); ++i) {
    PreparedFile file(without_header(files[i].bytes, header, layout.cp), layout, i);
    const bool main = i == 0;
    // Only the main file shows its progress.
    const PrepareProgress report = [&](std::size_t done, std::size_t total) {
      if (main && progress) progress(done, total);
    };
    file.build(i, report);
    const std::size_t total = file.total();
    file.sort([&] { report(total, total); });
    file.trim_ends(i);
    // The records first, then the copy: the record store goes before the
    // copy is made, so that the two are never held at once.
    if (main) {
      file.append_records(preparation.buffer);
      const std::string end = encode(end_of_table(kEndOfTableFields), layout.cp);
      for (int copy = 0; copy < 2; ++copy) {
        preparation.buffer += end;
        preparation.buffer += kCrLf;
      }
      report(total, total);
    } else {
      file.append_records(secondary_records);
    }
    file.drop_records();
    preparation.copies.push_back(file.copy());
  }
  preparation.buffer += secondary_records;
  return preparation;
}

std::vector<std::wstring> merge_batches(const std::vector<std::wstring>& sorted_lines, const BatchMerge& merge,
                                        CodePage cp) {
  std::vector<std::wstring> merged;
  for (std::size_t first = 0; first < sorted_lines.size();) {
    const std::wstring_view key = std::wstring_view(sorted_lines[first]).substr(0, kKeyChars);
    std::size_t end = first + 1;
    while (end < sorted_lines.size() && std::wstring_view(sorted_lines[end]).substr(0, kKeyChars) == key) ++end;
    merged.push_back(merged_group(sorted_lines, first, end, merge, cp));
    first = end;
  }
  return merged;
}

std::string older_upload_buffer(const std::vector<LookupFile>& files, bool header, const TableLayout& layout,
                                const BatchMerge* merge, const PrepareProgress& progress) {
  std::vector<std::wstring> list;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::wstring whole = decode(files[i].bytes, layout.cp);
    std::wstring_view text = whole;
    std::size_t skipped = 0;
    if (header) {
      text = skip_older_header(text);
      skipped = 1;
    }
    const std::vector<std::wstring_view> lines = split_lines(text);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (i == 0 && progress && (k + 1) % kProgressLines == 0) progress(k + 1, lines.size());
      const std::wstring_view line = lines[k];
      if (line.empty()) continue;
      std::wstring record;
      if (i == 0) {
        if (trim(line).empty())
          throw TableError(TableError::Kind::blank_line, i, std::wstring(line), k + 1 + skipped);
        record = main_record(line, layout);
      } else {
        try {
          record = secondary_record(line, i, layout);
        } catch (const TableError& error) {
          throw TableError(error.kind(), i, error.line(), k + 1 + skipped);
        }
      }
      if (!record.empty()) list.push_back(std::move(record));
    }
    if (i == 0) list.push_back(end_of_table(kOlderEndOfTableFields));
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const std::wstring& a, const std::wstring& b) { return icompare(a, b) < 0; });
  if (merge) list = merge_batches(list, *merge, layout.cp);
  if (progress) progress(list.size(), list.size());
  std::wstring buffer;
  for (const std::wstring& line : list) {
    buffer += line;
    buffer += kWideCrLf;
  }
  return encode(buffer, layout.cp);
}

}  // namespace kyr
