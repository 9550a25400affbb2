#include "link/clear_data.h"

#include "link/replies.h"
#include "platform/text.h"
#include "session/display.h"
#include "session/texts.h"

namespace kyr {

namespace {

constexpr int kLargeFlashType = 8;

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

}  // namespace kyr
