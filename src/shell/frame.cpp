/*
 * Runs operations and turns failures into the run's end. run_operation checks the moment, builds
 * the RunContext, runs the operation under the busy flag and then either shows its outcome or
 * writes "OK"; run_command_word picks the operation a command line names at each stage.
 * current_failure maps the exception being handled to an OperationError, and report_failure ends
 * the run with it.
 */
#include "shell/frame.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>

#include "session/display.h"
#include "session/shared.h"
#include "session/texts.h"
#include "shell/operations.h"
#include "sysupdate/sysupdate.h"

namespace kyr {

namespace {

bool command_given(const State& state) { return !state.command_line.empty(); }

// Example: with the command line "UPLOAD", a click on any button returns false here while the
// UPLOAD run itself passes; only a before_search operation such as READ may run before the link is
// up.
bool safe_moment(const State& state, const Operation& operation, Start start) {
  if (state.form.busy) return false;
  if (!operation.before_search && !state.form.link_up) return false;
  return start == Start::command_word || !command_given(state);
}

// The end of a successful operation for the person at the screen.
void show_outcome(State& state, const Outcome& outcome) {
  Window& window = state.io.window;
  // An outcome with empty text shows no box.
  if (!outcome.text.empty()) window.message_box(outcome.icon, outcome.title, outcome.text);
  if (outcome.buttons_back) {
    bt_dis(state);
    // Lets queued window messages run; an end reached meanwhile is rethrown by the window, so the
    // folder and the afterwards step are skipped.
    window.do_events();
  }
  if (outcome.folder) state.io.processes.open_folder(*outcome.folder);
  if (outcome.afterwards) outcome.afterwards(state);
}

}  // namespace

bool unattended(const State& state) { return command_given(state); }

void run_operation(State& state, const Operation& operation, Start start) {
  if (!safe_moment(state, operation, start)) return;
  RunContext run;
  run.unattended = start == Start::command_word;
  // The argument is the rest of the line after the word, e.g. " abc" for "READ abc"; min keeps
  // substr from throwing when the line is shorter than the word.
  if (run.unattended)
    run.argument = state.command_line.substr(std::min(operation.command_word.size(), state.command_line.size()));
  {
    // The box and what follows it belong to the operation: a click that
    // arrives meanwhile starts nothing.
    FlagScope busy(state.form.busy);
    state.settings.ini_cache.clear();
    if (!operation.keeps_buttons) bt_hide(state);
    const Outcome outcome = operation.run(state, run);
    if (!run.unattended) show_outcome(state, outcome);
  }
  // Written only after the busy scope has closed.
  if (run.unattended) exit_msg(state, L"OK");
}

void run_command_word(State& state, Stage stage) {
  if (!command_given(state)) return;
  if (const Operation* operation = operation_for(state.command_line, stage)) {
    run_operation(state, *operation, Start::command_word);
    return;
  }
  // Before the search a word that names no READ-stage operation passes quietly and is matched
  // again after start-up.
  if (stage == Stage::after_startup) exit_msg(state, L"OK");
}

void end_without_outcome(State& state, std::wstring_view title, std::wstring_view text) {
  // The caller is told in every run; the box appears only when no command word was given.
  state.io.system.tell_caller(text);
  if (!command_given(state)) state.io.window.message_box(BoxIcon::critical, title, text);
  throw ProgramEnd{ExitStatus::no_outcome};
}

OperationError current_failure(const State& state) {
  const auto error = [&state](std::wstring text) {
    return OperationError{std::wstring(tr(state, texts::error_title)), std::move(text)};
  };
  try {
    // Rethrows the exception being handled, so this must be called from inside a catch handler, as
    // report_failures does.
    throw;
  } catch (const OperationError& failure) {
    return failure;
  } catch (const sysupdate::RefusedValue& refused) {
    // A refused settings value keeps its own title instead of the general error title.
    return OperationError{std::wstring(kOperationErrorTitle), refusal_text(state, refused)};
  } catch (const FileError& failure) {
    return error(describe(state, failure));
  } catch (const LinkLost&) {
    return error(std::wstring(tr(state, texts::link_lost)));
  } catch (const PortError& failure) {
    return error(from_utf8(failure.what()));
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so it must be caught before that handler to get the
    // program's own text.
    return error(std::wstring(tr(state, texts::out_of_memory)));
  } catch (const std::exception& failure) {
    return error(from_utf8(failure.what()));
  } catch (...) {
    return error(std::wstring(tr(state, texts::unknown_failure)));
  }
}

void report_failure(State& state, const OperationError& failure) {
  // exit_msg ends a command word's run, so the box below is reached only interactively;
  // outcome_text, when set, takes the text's place in msg.txt.
  if (command_given(state))
    exit_msg(state, L"Error: " + (failure.outcome_text.empty() ? failure.text : failure.outcome_text));
  state.io.window.message_box(BoxIcon::critical, failure.title, failure.text);
  throw ProgramEnd{ExitStatus::no_outcome};
}

}  // namespace kyr
