#include "upload/upload.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "link/replies.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "session/data_settings.h"
#include "session/display.h"
#include "session/ending.h"
#include "session/shared.h"
#include "session/texts.h"
#include "upload/prepare.h"
#include "upload/records.h"

namespace kyr {

namespace {

constexpr int kLargeFlashType = 8;

// What the upload reads of ini\file.ini.
struct UploadSettings {
  bool batch_flag = false;
  std::vector<std::wstring> names;  // DATA, the main file first
  std::wstring start;
  TableLayout layout;
  BatchMerge merge;
};

// A count from the settings: what is not above 0 counts as none.
std::size_t count_item(const DataSettings& settings, std::wstring_view section, std::wstring_view key,
                       std::size_t index) {
  const std::int64_t value = settings.whole_item(section, key, index);
  return value > 0 ? static_cast<std::size_t>(value) : 0;
}

UploadSettings read_settings(State& state, const DataSettings& settings) {
  UploadSettings upload;
  upload.batch_flag = settings.whole_item(L"Batch", L"BATCH", 1) > 0;
  upload.merge.batch_field = count_item(settings, L"Batch", L"BATCH", 1);
  upload.merge.quantity_field = count_item(settings, L"Batch", L"QTY", 2);
  const std::wstring data = settings.data_names();
  for (std::size_t i = 0; i <= comma_count(data); ++i) upload.names.push_back(trim(item_of(data, i)));
  upload.start = settings.start();

  settings.build_separators(SeparatorKeys::file);
  upload.layout.cp = state.code_page;
  upload.layout.separator = state.settings.field_sep;
  const std::wstring widths = settings.value(L"File", L"DATAFIX");
  if (!widths.empty()) {
    for (std::size_t i = 0; i <= comma_count(widths); ++i)
      upload.layout.widths.push_back(count_item(settings, L"File", L"DATAFIX", i));
  }
  upload.layout.search_field = count_item(settings, L"File", L"PINYIN", 0);
  return upload;
}

std::filesystem::path lookup_path(const State& state, std::wstring_view name, std::wstring_view prefix = L"") {
  return state.program_path(L"ini/" + std::wstring(prefix) + std::wstring(name));
}

// The lookup files of DATA, each read whole (lookup_file_bytes); a file that
// cannot be read stops the upload before the terminal hears of it. An empty secondary name gives an
// empty table and keeps its number.
std::vector<LookupFile> read_lookup_files(const State& state, const std::vector<std::wstring>& names) {
  if (names.empty() || names[0].empty()) refuse(std::wstring(tr(state, texts::no_lookup_file)));
  std::vector<LookupFile> files;
  for (const std::wstring& name : names) {
    if (!name.empty() && !stays_in_folder(name)) refuse(tr_format(state, texts::bad_lookup_name, name));
    LookupFile file{name, {}};
    try {
      if (!name.empty()) file.bytes = lookup_file_bytes(read_bytes(lookup_path(state, name)), state.code_page);
    } catch (const FileError& error) {
      refuse(describe(state, error));
    }
    files.push_back(std::move(file));
  }
  return files;
}

[[noreturn]] void refuse_table(const State& state, const std::vector<LookupFile>& files, const TableError& error) {
  const std::wstring& name = files[error.file()].name;
  if (error.kind() == TableError::Kind::no_second_field) {
    refuse(tr_format(state, texts::no_second_field, name, error.line()));
  } else {
    refuse(tr_format(state, texts::blank_line, name, std::to_wstring(error.line_number())));
  }
}

// The lookup files into the upload buffer; the current build leaves the
// prepared copies ini\ul_<name> behind for the download's look-ups.
std::string prepare_upload(State& state, const UploadSettings& upload) {
  const std::vector<LookupFile> files = read_lookup_files(state, upload.names);
  const PrepareProgress progress = [&state](std::size_t done, std::size_t total) {
    state.io.window.set_progress(static_cast<long>(done), static_cast<long>(total));
    show_status(state, tr_format(state, texts::sorting, std::to_wstring(done), std::to_wstring(total)));
    state.io.window.do_events();
  };
  try {
    if (!state.profile.prepared_copies) {
      const bool header = number_value(upload.start) != 0;
      return older_upload_buffer(files, header, upload.layout, upload.batch_flag ? &upload.merge : nullptr,
                                 progress);
    }
    Preparation preparation = prepare_tables(files, upload.start == L"1", upload.layout, progress);
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (files[i].name.empty()) continue;
      try {
        write_bytes(lookup_path(state, files[i].name, L"ul_"), preparation.copies[i]);
      } catch (const FileError& error) {
        refuse(describe(state, error));
      }
    }
    return std::move(preparation.buffer);
  } catch (const TableError& error) {
    refuse_table(state, files, error);
  }
}

// Every record built and checked before the terminal hears of it: one
// store of upload records and where each ends.
struct Packed {
  std::string bytes;
  std::vector<std::size_t> sizes;
  std::size_t lines = 0;  // the record lines of the buffer
};

[[noreturn]] void refuse_long_record(const State& state, std::string_view record) {
  const std::wstring text = decode(record, state.code_page);
  throw OperationError{std::wstring(tr(state, texts::error_title)), tr_format(state, texts::record_too_long, text),
                       tr_format(state, texts::record_too_long_outcome, text)};
}

// UL1 takes a block up to its first 00 byte: a record holding one would cut
// the block there and hand the rest to the interpreter. The files are read
// without NULs; this holds whatever else a record is built from.
void require_no_nul(const State& state, std::string_view record, std::string_view line) {
  if (record.find('\0') == std::string_view::npos) return;
  std::wstring text = decode(line, state.code_page);
  std::replace(text.begin(), text.end(), L'\0', L' ');
  throw OperationError{std::wstring(tr(state, texts::error_title)), tr_format(state, texts::record_has_nul, text)};
}

std::uint32_t flash_limit(const State& state) {
  const bool large = state.profile.flash_type && state.link.flash_id == kLargeFlashType;
  return large ? kLargeFlashLimit : kSmallFlashLimit;
}

// The records that land at or past the flash limit would be dropped by the
// terminal without a word: refuse the upload instead.
void require_room(const State& state, const std::vector<std::size_t>& lengths) {
  const std::vector<std::uint32_t> offsets = place_records(lengths);
  const std::uint32_t limit = flash_limit(state);
  const std::size_t fit = static_cast<std::size_t>(
      std::partition_point(offsets.begin(), offsets.end(), [limit](std::uint32_t at) { return at < limit; }) -
      offsets.begin());
  if (fit == offsets.size()) return;
  refuse(tr_format(state, texts::flash_full, std::to_wstring(fit), std::to_wstring(offsets.size())));
}

Packed pack(const State& state, std::string_view buffer, bool batch_flag) {
  const std::vector<std::string_view> lines = split_lines(buffer);
  Packed packed;
  packed.lines = lines.size();
  std::size_t last = lines.size();
  for (std::size_t i = lines.size(); i-- > 0;) {
    if (!trim_bytes(lines[i]).empty()) {
      last = i;
      break;
    }
  }
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = trim_bytes(lines[i]);
    if (line.empty()) continue;
    const RecordLine parts = split_batch(line);
    const std::size_t min_length = i == last ? state.profile.last_record_min_length : 0;
    const std::string body = record_body(parts.record, min_length);
    if (body.size() > kMaxRecordLength) refuse_long_record(state, parts.record);
    const std::string record = upload_record(body, batch_flag, parts.batch, state.code_page);
    require_no_nul(state, record, parts.record);
    lengths.push_back(body.size());
    packed.sizes.push_back(record.size());
    packed.bytes += record;
  }
  require_room(state, lengths);
  return packed;
}


// UL1 takes a block into FBUF up to its 00 byte; UL2 writes FBUF's records
// into their flash slots from J on. Numbers are hexadecimal.
void define_words(State& state, bool batch_flag) {
  send_and_wait(state, L"HEX ECHO");
  send_and_pause(state, L": UL1 FBUFFF FBUF FFF ECHO FOR KEY DUP IF OVER C! ");
  send_and_wait(state, L"1 + ELSE R> PRESET ECHO EXIT THEN NEXT PRESET ECHO ; ECHO");
  send_and_pause(state, L": UL2 FBUF I! BEGIN I@ DUP C@ DUP 41 SWAP < ");
  send_and_pause(state, L"IF J@ 80 MOD IF 40 J +! THEN THEN ");
  send_and_pause(state, flash_limit(state) == kLargeFlashLimit
                            ? L"DUPDUP 1+ I +! ROT 1+ SWAP J@ DUP 700000 < IF >FLASH ELSE DROP THEN "
                            : L"DUPDUP 1+ I +! ROT 1+ SWAP J@ DUP 300000 < IF >FLASH ELSE DROP THEN ");
  if (batch_flag) {
    send_and_pause(state, L"I@ DUP C@ DUP 1+ I +! SWAP 1+ SWAP DUP 2 < ");
    send_and_pause(state, L"IF 2DROP ELSE 100002 J@ + >FLASH THEN ");
  }
  send_and_pause(state, L"42 < IF 40 ELSE 80 THEN J +! FE8 I@ FBUF - < ");
  send_and_wait(state, L"FE I@ C@ < OR IF ECHO EXIT THEN AGAIN ; ECHO");
  send_and_wait(state, L"FXD02 100000 J! ECHO");
  // Its "%" is taken by the first wait of the stream.
  send_line(state, L"ECHO");
}

void show_progress(State& state, std::size_t index, std::size_t count, std::size_t sent, std::size_t total) {
  state.io.window.set_progress(static_cast<long>(sent), static_cast<long>(total));
  show_status(state, tr_format(state, texts::upload_progress, std::to_wstring(index), std::to_wstring(count)));
}

// One block through UL1 into FBUF; every wait takes exactly one "%": UL1's
// before it reads, UL1's at the 00 byte, and ECHO's own. Once UL1 runs, the
// terminal reads the line as data until the 00 byte: a program that ends
// while UL1 waits (the window closed) still sends the block, so that the
// terminal is back at its prompt and no later line lands in its buffer.
void send_to_buffer(State& state, std::string_view block) {
  send_line(state, L"UL1");
  try {
    rec_ok(state);
  } catch (const ProgramEnd&) {
    write_block(state, block);
    throw;
  }
  send_block(state, block);
  rec_ok(state);
  send_and_wait(state, L"ECHO");
}

void stream(State& state, const Packed& packed) {
  const std::vector<std::size_t> starts = block_starts(packed.sizes);
  const std::size_t total = packed.sizes.size();
  std::string_view rest = packed.bytes;
  std::string_view block;
  for (std::size_t b = 0; b < starts.size(); ++b) {
    const std::size_t end = b + 1 < starts.size() ? starts[b + 1] : total;
    std::size_t size = 0;
    for (std::size_t i = starts[b]; i < end; ++i) size += packed.sizes[i];
    block = rest.substr(0, size);
    rest.remove_prefix(size);
    if (b + 1 == starts.size()) break;  // the last block goes after the loop
    show_progress(state, end, packed.lines, starts[b], total);
    // The previous UL2 pass's "%" (or the last definition line's).
    rec_ok(state);
    send_to_buffer(state, block);
    send_line(state, L"UL2");
    state.io.window.do_events();
  }
  rec_ok(state);
  if (!block.empty()) {
    show_progress(state, packed.lines, packed.lines, starts.back(), total);
    send_to_buffer(state, block);
    send_and_wait(state, L"UL2");
  }
  state.io.window.set_progress(0, 0);
}

}  // namespace

Outcome ul_Click(State& state, const RunContext& /*run*/) {
  if (state.profile.site_programs && DataSettings(state).pre_enabled()) {
    pre_rtn(state);
    // pre.exe may have rewritten the settings: read them as it left them.
    state.settings.ini_cache.clear();
  }
  const DataSettings settings(state);
  show_status(state, tr(state, texts::uploading));
  bt_hide(state);
  state.io.window.do_events();
  const UploadSettings upload = read_settings(state, settings);

  const Packed packed = pack(state, prepare_upload(state, upload), upload.batch_flag);

  define_words(state, upload.batch_flag);
  stream(state, packed);

  return {.title = std::wstring(tr(state, texts::info_title)),
          .text = std::wstring(tr(state, texts::upload_done)),
          .buttons_back = true};
}

}  // namespace kyr
