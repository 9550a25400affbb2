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

constexpr int kLargeFlashType = 8;
constexpr int kBackupDays = 31;

// A backup name ends with the stamp "<yyyymmdd>_<hhmmss>" and ".txt"; a
// merge's copy of the data file it replaced has "xxx" before ".txt".
constexpr std::wstring_view kSuffix = L".txt";
constexpr std::wstring_view kReplacedSuffix = L"xxx.txt";
constexpr std::size_t kDateLength = 8;
constexpr std::size_t kStampLength = 15;

}  // namespace

Outcome del_Click(State& state, const RunContext& /*run*/) {
  Window& window = state.io.window;
  // Clear data has no command word: whoever starts it answers the question.
  const auto answer = window.input_box(tr(state, texts::clear_question), tr(state, texts::clear_title), L"");
  if (!answer || to_upper(*answer) != texts::kConfirmationCode) return {};
  // The label is hidden while the buttons are shown; show it for the wait.
  window.set_label_visible(true);
  show_status(state, tr(state, texts::clearing));
  clear_terminal_data(state, NumberBase::set_hex);
  window.set_label_visible(false);
  return {.title = std::wstring(tr(state, texts::info_title)), .text = std::wstring(tr(state, texts::clear_done))};
}

void clear_terminal_data(State& state, NumberBase base) {
  const std::wstring_view prefix = base == NumberBase::set_hex ? L"HEX " : L"";
  send_line(state, std::wstring(prefix) + L"FXTOT 0 WW+ ! ECHO");
  rec_ok(state);
  const bool large = state.profile.flash_type && state.link.flash_id == kLargeFlashType;
  send_line(state, large ? L"FXD12 700000 WW ! ECHO" : L"FXD12 300000 WW ! ECHO");
  rec_ok(state);
}

std::optional<double> backup_date(std::wstring_view file_name) {
  std::wstring_view rest = file_name;
  if (rest.size() >= kReplacedSuffix.size() &&
      iequals(rest.substr(rest.size() - kReplacedSuffix.size()), kReplacedSuffix)) {
    rest.remove_suffix(kReplacedSuffix.size());
  } else if (rest.size() >= kSuffix.size() && iequals(rest.substr(rest.size() - kSuffix.size()), kSuffix)) {
    rest.remove_suffix(kSuffix.size());
  } else {
    return std::nullopt;
  }
  // "<yyyymmdd>_<hhmmss>" ends what is left.
  if (rest.size() < kStampLength) return std::nullopt;
  const std::wstring_view stamp = rest.substr(rest.size() - kStampLength);
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const bool digit = stamp[i] >= L'0' && stamp[i] <= L'9';
    if (i == kDateLength ? stamp[i] != L'_' : !digit) return std::nullopt;
  }
  return number_value(stamp.substr(0, kDateLength));
}

void delete_rtn(State& state) {
  const LocalTime limit_day = add_days(state.io.clock.now(), -kBackupDays);
  const double limit = number_value(date_stamp(limit_day));
  const std::filesystem::path folder = state.program_path(L"data/bak");
  try {
    for (const std::wstring& name : list_files(folder, L"*.txt")) {
      const std::optional<double> date = backup_date(name);
      if (date && *date < limit) delete_file(folder / path_of(name));
    }
  } catch (const FileError&) {
    // Pruning is housekeeping: a backup that will not go stays, and so do
    // the ones after it, until the next download tries again.
  }
}

}  // namespace kyr
