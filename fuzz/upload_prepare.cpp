// The upload's preparation of lookup files into the records it sends, in
// both builds.
//
// Input files (see harness.h): the options ([Fuzz] BIG5=1 for Big5,
// OLDER=1 for the older build), ini/file.ini, then the lookup files, the
// main file first (DATA's names are not read: the files are these, in this
// order).
// Properties:
// - every record the upload would send fits the terminal's store: L is at
//   most 126 and counts the bytes after it, the key and the counted fields
//   run exactly to the record's FF, and no byte is 00 (UL1 takes a block up
//   to its first 00); with the batch flag the batch slot counts its bytes
//   and ends in FF. A record over 126 bytes stops the upload: nothing goes.
// - the records take rising 64-byte slots, one over 65 bytes a 128-byte
//   slot on its boundary; blocks hold whole records, at most 4090 bytes.
// - the current build's upload buffer is exactly what main_record(),
//   end_of_table() and secondary_record() build from the lines of the
//   prepared copies (so the byte-wise fast path for ASCII lines and the
//   text path agree); each copy has CR LF line ends only, no empty line
//   but one more CR LF at its end, and its record lines in key order.
// - the progress never counts past its total.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "platform/numbers.h"
#include "session/data_settings.h"
#include "upload/prepare.h"
#include "upload/records.h"

namespace {

using kyr::CodePage;
using kyr::fuzz::check;
using kyr::fuzz::shown;

constexpr double kLargestCount = 1e15;  // far above any file
constexpr std::size_t kEndOfTableFields = 16;
constexpr std::size_t kOlderLastRecordLength = 65;  // the older build's last record fills a 128-byte slot

// What the upload reads of file.ini.
struct Settings {
  bool valid = true;
  bool current_header = false;  // START exactly 1
  bool older_header = false;    // START not 0
  bool batch_flag = false;
  kyr::BatchMerge merge;
  kyr::TableLayout layout;
};

Settings read_settings(std::string_view file_ini, CodePage cp) {
  const kyr::IniFile ini = kyr::IniFile::parse(file_ini, cp);
  const auto value = [&ini](std::wstring_view section, std::wstring_view key) {
    return kyr::trim(ini.get(section, key));
  };
  Settings settings;
  const auto count = [&settings](std::wstring_view text) {
    const std::size_t n = kyr::fuzz::count_setting(text, kLargestCount);
    if (n == kyr::fuzz::too_large) settings.valid = false;
    return n;
  };
  const std::wstring batch = value(L"Batch", L"BATCH");
  settings.batch_flag = kyr::round_half_even(kyr::item_number(batch, 1)) > 0;
  settings.merge.batch_field = count(kyr::item_of(batch, 1));
  settings.merge.quantity_field = count(kyr::item_of(value(L"Batch", L"QTY"), 2));
  const std::wstring start = value(L"File", L"START");
  settings.current_header = start == L"1";
  settings.older_header = kyr::number_value(start) != 0;
  settings.layout.cp = cp;
  settings.layout.separator = kyr::separator_text(value(L"File", L"FIELDS"), cp);
  const std::wstring widths = value(L"File", L"DATAFIX");
  if (!widths.empty()) {
    for (std::size_t i = 0; i <= kyr::comma_count(widths); ++i)
      settings.layout.widths.push_back(count(kyr::item_of(widths, i)));
  }
  settings.layout.search_field = count(value(L"File", L"PINYIN"));
  return settings;
}

// The records as the upload packs the buffer: a record line each, blank
// lines skipped, the last record padded in the older build.
void check_records(std::string_view buffer, bool batch_flag, std::size_t last_record_length, CodePage cp) {
  const std::vector<std::string_view> lines = kyr::split_lines(buffer);
  std::size_t last = lines.size();
  for (std::size_t i = lines.size(); i-- > 0;) {
    if (!kyr::trim_bytes(lines[i]).empty()) {
      last = i;
      break;
    }
  }
  std::vector<std::size_t> lengths;
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = kyr::trim_bytes(lines[i]);
    if (line.empty()) continue;
    const kyr::RecordLine parts = kyr::split_batch(line);
    const std::string body = kyr::record_body(parts.record, i == last ? last_record_length : 0);
    // The upload refuses the whole table: nothing is sent.
    if (body.size() > kyr::kMaxRecordLength) return;
    const std::string record = kyr::upload_record(body, batch_flag, parts.batch, cp);
    const std::string where = shown(record);
    check(record.find('\0') == std::string::npos, "record-without-nul", where);
    check(static_cast<unsigned char>(record[0]) == body.size(), "record-length-counted", where);
    // The key runs to the first field's count; each count covers its field.
    std::size_t at = 1 + std::min(parts.record.find('\x01'), body.size() - 1);
    while (at < 1 + body.size() - 1) at += 1 + static_cast<unsigned char>(record[at]);
    check(at == body.size() && record[at] == '\xFF', "record-fields-counted", where);
    if (batch_flag) {
      const std::string_view slot = std::string_view(record).substr(1 + body.size());
      check(!slot.empty() && static_cast<unsigned char>(slot[0]) == slot.size() - 1 && slot.back() == '\xFF',
            "batch-slot-counted", where);
    }
    lengths.push_back(body.size());
    sizes.push_back(record.size());
  }

  const std::vector<std::uint32_t> offsets = kyr::place_records(lengths);
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const std::uint32_t alignment = lengths[i] > 65 ? 0x80 : 0x40;
    check(offsets[i] >= kyr::kFirstSlot && offsets[i] % alignment == 0, "record-in-its-slot",
          std::to_string(i) + " at " + std::to_string(offsets[i]));
    if (i > 0) check(offsets[i] >= offsets[i - 1] + (lengths[i - 1] > 65 ? 0x80u : 0x40u), "slots-apart",
                     std::to_string(i));
  }
  const std::vector<std::size_t> starts = kyr::block_starts(sizes);
  for (std::size_t b = 0; b < starts.size(); ++b) {
    const std::size_t end = b + 1 < starts.size() ? starts[b + 1] : sizes.size();
    std::size_t bytes = 0;
    for (std::size_t i = starts[b]; i < end; ++i) bytes += sizes[i];
    check(bytes <= kyr::kMaxBlockBytes && end > starts[b], "block-of-whole-records", std::to_string(bytes));
  }
}

// The lines of a prepared copy, without the extra CR LF at its end.
std::vector<std::string_view> copy_lines(std::string_view copy) {
  std::vector<std::string_view> lines = kyr::split_lines(copy);
  check(copy.ends_with("\r\n") && !lines.empty() && lines.back().empty(), "copy-ends-with-extra-line-end",
        shown(copy));
  if (!lines.empty()) lines.pop_back();
  for (const std::string_view line : lines)
    check(!line.empty() && line.find_first_of("\r\n\x01") == std::string_view::npos, "copy-lines-whole",
          shown(line));
  return lines;
}

// The record lines built from the copies' lines by the text functions, in
// the buffer's order; and the copies' record lines in key order.
void check_buffer(const kyr::Preparation& preparation, const kyr::TableLayout& layout) {
  std::string expected;
  for (std::size_t i = 0; i < preparation.copies.size(); ++i) {
    const std::vector<std::string_view> lines = copy_lines(preparation.copies[i]);
    std::string last_key;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const std::wstring line = kyr::decode(lines[k], layout.cp);
      std::wstring record;
      try {
        record = i == 0 ? kyr::main_record(line, layout) : kyr::secondary_record(line, i, layout);
      } catch (const kyr::TableError&) {
        kyr::fuzz::broken("buffer-from-copies", "the text path refuses the copy's line " + shown(line));
        continue;
      }
      if (record.empty()) continue;
      kyr::append_encoded(expected, record, layout.cp);
      expected += "\r\n";
      // The copy's ends are trimmed after the sort: a fixed-width first
      // line then cuts its fields elsewhere.
      if (k == 0 || k + 1 == lines.size()) continue;
      const std::string key = kyr::encode(std::wstring_view(record).substr(0, kyr::kKeyChars), layout.cp);
      check(key >= last_key, "copy-in-key-order", shown(last_key) + " before " + shown(key));
      last_key = key;
    }
    if (i == 0) {
      const std::string end = kyr::encode(kyr::end_of_table(kEndOfTableFields), layout.cp) + "\r\n";
      expected += end + end;
    }
  }
  check(preparation.buffer == expected, "buffer-from-copies",
        shown(preparation.buffer) + " but the copies give " + shown(expected));
}

}  // namespace

KYR_FUZZ_TARGET(upload_prepare) {
  const std::vector<std::string_view> parts = kyr::fuzz::input_files(kyr::fuzz::as_bytes(data, size));
  const kyr::fuzz::Options options(kyr::fuzz::file_at(parts, 0));
  const CodePage cp = options.code_page();
  const Settings settings = read_settings(kyr::fuzz::file_at(parts, 1), cp);
  if (!settings.valid) return 0;
  // The lookup files as the upload reads them from disk.
  std::vector<kyr::LookupFile> files;
  for (std::size_t i = 2; i < std::max<std::size_t>(parts.size(), 3); ++i)
    files.push_back({L"file" + std::to_wstring(i - 1) + L".txt",
                     kyr::lookup_file_bytes(std::string(kyr::fuzz::file_at(parts, i)), cp)});

  const kyr::PrepareProgress progress = [](std::size_t done, std::size_t total) {
    check(done <= total, "progress-within-total", std::to_string(done) + " / " + std::to_string(total));
  };
  try {
    if (options.flag(L"OLDER")) {
      const std::string buffer = kyr::older_upload_buffer(
          files, settings.older_header, settings.layout, settings.batch_flag ? &settings.merge : nullptr, progress);
      check_records(buffer, settings.batch_flag, kOlderLastRecordLength, cp);
    } else {
      const kyr::Preparation preparation = kyr::prepare_tables(files, settings.current_header, settings.layout, progress);
      check(preparation.copies.size() == files.size(), "a-copy-per-file");
      check_buffer(preparation, settings.layout);
      check_records(preparation.buffer, settings.batch_flag, 0, cp);
    }
  } catch (const kyr::TableError& error) {
    check(error.file() < files.size(), "table-error-names-a-file", std::to_string(error.file()));
  }
  return 0;
}
