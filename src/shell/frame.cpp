#include "shell/frame.h"

#include <exception>
#include <new>
#include <string>

#include "session/display.h"
#include "session/shared.h"
#include "session/texts.h"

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

OperationError current_failure(const State& state) {
  const auto error = [&state](std::wstring text) {
    return OperationError{std::wstring(tr(state, texts::error_title)), std::move(text)};
  };
  try {
    throw;
  } catch (const OperationError& failure) {
    return failure;
  } catch (const FileError& failure) {
    return error(describe(state, failure));
  } catch (const LinkLost&) {
    return error(std::wstring(tr(state, texts::link_lost)));
  } catch (const PortError& failure) {
    return error(from_utf8(failure.what()));
  } catch (const std::bad_alloc&) {
    return error(std::wstring(tr(state, texts::out_of_memory)));
  } catch (const std::exception& failure) {
    return error(from_utf8(failure.what()));
  } catch (...) {
    return error(std::wstring(tr(state, texts::unknown_failure)));
  }
}

void report_failure(State& state, const OperationError& failure) {
  if (state.command_given())
    exit_msg(state, L"Error: " + (failure.outcome_text.empty() ? failure.text : failure.outcome_text));
  state.io.window.message_box(BoxIcon::critical, failure.title, failure.text);
  throw ProgramEnd{ExitStatus::no_outcome};
}

}  // namespace kyr
