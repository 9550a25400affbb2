#include "download/download.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "download/backups.h"
#include "download/columns.h"
#include "download/records.h"
#include "link/clear_data.h"
#include "link/replies.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "session/data_settings.h"
#include "session/display.h"
#include "session/ending.h"
#include "session/shared.h"
#include "session/texts.h"

namespace kyr {

namespace {

constexpr int kPlusStoreBlocks = 0x100;
constexpr int kStoreBlocks = 999999;
// A block of fewer records is the store's last.
constexpr std::size_t kFullBlock = 31;
// The status shows the block number every so many blocks of the main store.
constexpr int kBlockProgressEvery = 50;
// The mapping shows its progress (and keeps the window alive) every so many
// records.
constexpr std::size_t kMapProgressEvery = 256;

// The master text for the column codes 101..300: the upload's prepared copy
// of the main lookup file; the older build reads the lookup file itself, and
// only when [File] 9999 and 9998 together hold a ",". Either is cut into
// fields with [File] FIELDS, as the lookup file is.
MasterIndex load_master(const State& state, const DataSettings& settings) {
  const std::wstring first = trim(item_of(settings.data_names(), 0));
  std::wstring name = L"ul_" + first;
  if (!state.profile.prepared_copies) {
    const std::wstring keys = settings.value(L"File", L"9999") + settings.value(L"File", L"9998");
    if (keys.find(L',') == std::wstring::npos) return {};
    name = first;
  }
  if (first.empty()) refuse(std::wstring(tr(state, texts::no_lookup_file)));
  if (!stays_in_folder(first)) refuse(tr_format(state, texts::bad_lookup_name, first));
  const std::filesystem::path path = state.program_path(L"ini/" + name);
  std::wstring text;
  try {
    // A master that is not there leaves every master column empty.
    if (file_exists(path)) text = decode(read_bytes(path), state.code_page);
  } catch (const FileError& error) {
    refuse(describe(state, error));
  }
  if (!state.profile.keeps_nul) std::erase(text, L'\0');
  if (!state.profile.prepared_copies && number_value(settings.start()) != 0) {
    const std::size_t end = text.find(L"\r\n");
    text.erase(0, end == std::wstring::npos ? text.size() : end + 2);
  }
  // Cut as the upload wrote it, not with the download's own separator.
  return MasterIndex(std::move(text), settings.field_sep(SeparatorKeys::file));
}

struct Received {
  std::wstring text;  // the replies joined, their 01 bytes removed
  // Where in `text` a 01 that was no reply's end stood (a record's own).
  std::vector<std::size_t> removed_01s;
  // The plus store's last block asked for was full: it may hold more.
  bool plus_store_cut = false;
};

// One block of a store into `received`; false when it was the store's last.
bool fetch_block(State& state, int number, std::wstring_view word, Received& received) {
  Window& window = state.io.window;
  window.set_label_visible(!window.label_visible());
  // How many blocks will come is not known before the last arrives.
  window.set_progress(number, -1);
  send_line(state, hex_text(number) + std::wstring(word));
  rec_data(state);
  const std::wstring& reply = state.link.rx_text;
  const auto records = static_cast<std::size_t>(std::count(reply.begin(), reply.end(), L'\x02'));
  for (std::size_t i = 0; i < reply.size(); ++i) {
    if (reply[i] != L'\x01') {
      received.text += reply[i];
    } else if (i + 1 < reply.size()) {
      received.removed_01s.push_back(received.text.size());
    }
  }
  return records >= kFullBlock;
}

// Every record the terminal holds: its ">DATA+" store, then ">DATA".
Received receive_records(State& state) {
  Received received;
  received.plus_store_cut = true;
  for (int n = 1; n <= kPlusStoreBlocks; ++n) {
    if (!fetch_block(state, n, L" >DATA+", received)) {
      received.plus_store_cut = false;
      break;
    }
  }
  for (int n = 1; n <= kStoreBlocks; ++n) {
    if (n % kBlockProgressEvery == 0) {
      show_status(state, tr_format(state, texts::download_progress, std::to_wstring(n)));
      state.io.window.do_events();
    }
    if (!fetch_block(state, n, L" >DATA", received)) break;
  }
  return received;
}

// A file's subtotal rule merges its records: the count follows.
void subtotal(const State& state, const DataSettings& settings, ReceivedFile& file) {
  const std::wstring rule = settings.subtotal(file.id);
  if (trim(rule).empty()) return;
  const std::wstring& record_sep = state.settings.record_sep;
  file.text = apply_subtotal(file.text, rule, state.settings.field_sep, record_sep);
  // No separator after the last record.
  if (!record_sep.empty()) {
    std::size_t count = file.text.empty() ? 0 : 1;
    for (std::size_t at = file.text.find(record_sep); at != std::wstring::npos;
         at = file.text.find(record_sep, at + record_sep.size()))
      ++count;
    file.records = count;
  }
}

struct OutputFile {
  std::wstring id;
  std::wstring entry;  // [File] <id>
  std::wstring name;   // the output name
  std::wstring text;   // the stored records
  std::size_t records = 0;
};

// Every file's output name, checked before anything is written or deleted:
// it stays inside data\, and no two identifiers share one (the second file
// would replace the first).
std::vector<OutputFile> name_files(const State& state, const DataSettings& settings, ReceivedRecords& received) {
  std::vector<OutputFile> files;
  for (ReceivedFile& file : received.files) {
    OutputFile out{file.id, settings.file_entry(file.id), {}, std::move(file.text), file.records};
    out.name = output_name(out.entry, out.id, state.link.term_id);
    if (!stays_in_folder(out.name))
      refuse(tr_format(state, texts::bad_output_name, out.id, out.name));
    for (const OutputFile& other : files) {
      if (iequals(other.name, out.name))
        refuse(tr_format(state, texts::same_output_name, out.name, other.id, out.id));
    }
    files.push_back(std::move(out));
  }
  return files;
}

ColumnSettings column_settings(State& state, const DataSettings& settings, const MasterIndex& master) {
  ColumnSettings columns;
  columns.title_line = settings.title_line();
  columns.point_col = static_cast<long>(settings.whole_item(L"Batch", L"POINT", 0));
  columns.point_dec = static_cast<long>(settings.whole_item(L"Batch", L"POINT", 1));
  columns.term_id = state.link.term_id;
  columns.field_sep = state.settings.field_sep;
  columns.record_sep = state.settings.record_sep;
  columns.master = &master;
  return columns;
}

// The file's text mapped, cut to its widths and written, then its backup
// (the mapped text without widths).
void write_file(State& state, const DataSettings& settings, ColumnSettings& columns, OutputFile& file,
                DownloadMode mode) {
  std::erase(file.text, L'\0');
  columns.progress = [&state, &file](std::size_t index) {
    if (index % kMapProgressEvery != 0) return;
    state.io.window.set_progress(static_cast<long>(index), static_cast<long>(file.records));
    state.io.window.set_label_visible(true);
    show_status(state, tr_format(state, texts::mapping, std::to_wstring(index)));
    state.io.window.do_events();
  };
  const std::wstring fix_spec = settings.fix_spec(file.id);
  const EncodedFile encoded = encode_file(file.text, file.entry, columns, {fix_spec, settings.fix_right()}, state.code_page);
  file.text = {};
  if (mode == DownloadMode::stamped) {
    write_stamped_file(state.program_path(L"data/download"), file.name, state.io.clock.now(), encoded.file());
  } else {
    write_bytes(state.program_path(L"data/" + file.name + L".txt"), encoded.file());
  }
  write_stamped_file(state.program_path(L"data/bak"), file.name, state.io.clock.now(), encoded.mapped);
}

// A run that writes data\<name>.txt starts from an empty data folder; a
// file that cannot be deleted is left.
void delete_old_data_files(State& state) {
  const std::filesystem::path folder = state.program_path(L"data");
  RememberedFailure ignored(state);
  ignored.run([&] {
    for (const std::wstring& name : list_files(folder, L"*.txt")) {
      ignored.run([&] { delete_file(folder / path_of(name)); });
    }
  });
}

std::wstring joined(const std::vector<std::wstring>& ids) {
  std::wstring text;
  for (const std::wstring& id : ids) text += (text.empty() ? L"" : L", ") + id;
  return text;
}

// Received records that went into no file keep the terminal from being
// cleared.
void report_unstored(const State& state, const ReceivedRecords& received) {
  if (!received.not_numbers.empty())
    refuse(tr_format(state, texts::id_not_number, joined(received.not_numbers)));
  if (!received.beyond_limit.empty())
    refuse(tr_format(state, texts::too_many_ids, joined(received.beyond_limit)));
}

// Records that fit no file, kept as they came in data\bak.
struct Unfiled {
  std::string bytes;  // the file's content
  std::size_t records = 0;
  std::filesystem::path written;  // where they went; empty before
};

// Written durably with the files, so that the terminal is cleared only
// when they are on disk too.
void write_unfiled(State& state, Unfiled& unfiled) {
  if (unfiled.records == 0) return;
  unfiled.written = write_stamped_file(state.program_path(L"data/bak"), L"unfiled", state.io.clock.now(), unfiled.bytes);
}

std::wstring unfiled_line(const State& state, const Unfiled& unfiled) {
  // Named from data\: "bak/unfiled<stamp>.txt".
  const std::wstring name = text_of(unfiled.written.lexically_relative(state.program_path(L"data")));
  return tr_format(state, texts::unfiled_records, name, std::to_wstring(unfiled.records));
}

std::wstring done_text(const State& state, const std::vector<OutputFile>& files, const Unfiled& unfiled) {
  std::wstring text(tr(state, texts::download_done));
  for (const OutputFile& file : files) {
    text += L"\r\n" + tr_format(state, texts::file_records, file.name, std::to_wstring(file.records));
  }
  if (unfiled.records > 0) text += L"\r\n" + unfiled_line(state, unfiled);
  return text;
}

}  // namespace

void post_rtn(State& state) { run_site_program(state, L"post.exe", tr(state, texts::postprocessing)); }

Outcome dl_Click(State& state, const RunContext& run, DownloadMode mode) {
  const DataSettings settings(state);
  settings.build_separators(state.profile.download_section ? SeparatorKeys::download_first : SeparatorKeys::file);
  const MasterIndex master = load_master(state, settings);
  show_status(state, tr(state, texts::downloading));
  bt_hide(state);
  state.io.window.do_events();

  send_line(state, L"HEX ECHO");
  rec_ok(state);
  Received replies = receive_records(state);
  ReceivedRecords received = split_records(replies.text, {
      state.settings.field_sep, state.settings.record_sep,
      [&settings](std::wstring_view id) { return settings.file_entry(id).find(L',') != std::wstring::npos; }});
  Unfiled unfiled{encode(unfiled_text(replies.text, received.unfiled, replies.removed_01s), state.code_page),
                  received.unfiled.size()};
  received.unfiled = {};  // views into the replies
  replies.text = {};
  replies.removed_01s = {};
  for (ReceivedFile& file : received.files) subtotal(state, settings, file);
  std::vector<OutputFile> files = name_files(state, settings, received);

  if (mode == DownloadMode::data_files) delete_old_data_files(state);
  ColumnSettings columns = column_settings(state, settings, master);
  RememberedFailure failure(state);
  for (OutputFile& file : files) failure.run([&] { write_file(state, settings, columns, file, mode); });
  failure.run([&] { write_unfiled(state, unfiled); });
  state.io.window.set_progress(0, 0);
  failure.report(kRuntimeErrorTitle);
  // msg.txt will say "OK" to the calling program as ever; the line beside
  // it says where the records of no file went.
  if (run.unattended && unfiled.records > 0) state.io.system.tell_caller(unfiled_line(state, unfiled));
  report_unstored(state, received);
  if (replies.plus_store_cut) refuse(std::wstring(tr(state, texts::plus_store_cut)));

  // Every record is on disk: only now may the terminal forget them.
  if (settings.clears_terminal()) clear_terminal_data(state, NumberBase::already_hex);
  if (state.profile.site_programs && settings.post_enabled()) post_rtn(state);

  // Pruning old backups follows a download a person watched.
  return {.title = std::wstring(tr(state, texts::info_title)),
          .text = done_text(state, files, unfiled),
          .buttons_back = true,
          .folder = state.program_path(L"data"),
          .afterwards = [](State& after) { delete_rtn(after); }};
}

}  // namespace kyr
