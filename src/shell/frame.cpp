#include "shell/frame.h"

#include <string>

#include "session/display.h"
#include "session/shared.h"

namespace kyr {

namespace {

bool safe_moment(const State& state, Start start) {
  if (!state.form.link_up || state.form.busy) return false;
  return start == Start::command_word || !state.command_given();
}

}  // namespace

void run_operation(State& state, const Operation& operation, Start start) {
  if (!safe_moment(state, start)) return;
  {
    FlagScope busy(state.form.busy);
    state.settings.ini_cache.clear();
    if (!operation.keeps_buttons) bt_hide(state);
    operation.run(state);
  }
  if (start == Start::command_word) exit_msg(state, L"OK");
}

void end_without_outcome(State& state, std::wstring_view title, std::wstring_view text) {
  state.io.system.tell_caller(text);
  if (!state.command_given()) state.io.window.message_box(BoxIcon::critical, title, text);
  throw ProgramEnd{ExitStatus::no_outcome};
}

void report_failure(State& state, const OperationError& failure) {
  if (state.command_given())
    exit_msg(state, L"Error: " + (failure.outcome_text.empty() ? failure.text : failure.outcome_text));
  state.io.window.message_box(BoxIcon::critical, failure.title, failure.text);
  throw ProgramEnd{ExitStatus::no_outcome};
}

}  // namespace kyr
