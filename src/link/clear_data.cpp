#include "link/clear_data.h"

#include <filesystem>

#include "link/replies.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "session/display.h"
#include "session/texts.h"
#include "session/data_settings.h"

namespace kyr {

namespace {

constexpr std::wstring_view kClearCode = L"740261";

constexpr int kLargeFlashType = 8;
constexpr int kBackupDays = 31;

// The stamp "<yyyymmdd>_<hhmmss>.txt" ends a backup name, so the date starts
// 19 characters before the end. A merge's copy of the data file it replaced
// has "xxx" before ".txt", which moves the date 3 characters further left.
constexpr std::size_t kDateFromEnd = 19;
constexpr std::size_t kReplacedDateFromEnd = 22;
constexpr std::wstring_view kReplacedSuffix = L"xxx.txt";
constexpr std::size_t kDateLength = 8;

}  // namespace

void del_Click(State& state) {
  Window& window = state.io.window;
  if (!state.command_given()) {
    const auto answer = window.input_box(tr(state, texts::clear_question), tr(state, texts::clear_title), L"");
    if (!answer || to_upper(*answer) != kClearCode) return;
  }
  // The label is hidden while the buttons are shown; show it for the wait.
  window.set_label_visible(true);
  show_status(state, tr(state, texts::clearing));
  clear_terminal_data(state, NumberBase::set_hex);
  window.set_label_visible(false);
  window.message_box(BoxIcon::information, tr(state, texts::info_title), tr(state, texts::clear_done));
}

void clear_terminal_data(State& state, NumberBase base) {
  const std::wstring_view prefix = base == NumberBase::set_hex ? L"HEX " : L"";
  send_line(state, std::wstring(prefix) + L"FXTOT 0 WW+ ! ECHO");
  rec_ok(state);
  const bool large = state.variant == Variant::current && state.flash_id == kLargeFlashType;
  send_line(state, large ? L"FXD12 700000 WW ! ECHO" : L"FXD12 300000 WW ! ECHO");
  rec_ok(state);
}

double backup_date(std::wstring_view file_name) {
  const std::size_t size = file_name.size();
  const bool replaced_copy =
      size >= kReplacedDateFromEnd &&
      iequals(file_name.substr(size - kReplacedSuffix.size()), kReplacedSuffix);
  const std::size_t from_end = replaced_copy ? kReplacedDateFromEnd : kDateFromEnd;
  const std::size_t start = size >= from_end ? size - from_end : 0;
  return number_value(file_name.substr(start, kDateLength));
}

void delete_rtn(State& state) {
  const LocalTime limit_day = add_days(state.io.clock.now(), -kBackupDays);
  const double limit = number_value(date_stamp(limit_day));
  const std::filesystem::path folder = state.program_path(L"data/bak");
  try {
    for (const std::wstring& name : list_files(folder, L"*.txt")) {
      if (backup_date(name) < limit) delete_file(folder / path_of(name));
    }
  } catch (const FileError&) {
    // Pruning is housekeeping: a backup that will not go stays, and so do
    // the ones after it, until the next download tries again.
  }
}

}  // namespace kyr
