// How an operation runs.
//
// A click on a shown button, or the command word once the terminal is
// started, calls run_operation(), the one place that:
//   1. refuses quietly unless the moment is safe: the link is up, no other
//      operation runs, and a click does not cut into a command word's run
//      (waits process window messages, so clicks do arrive meanwhile);
//   2. drops the settings files parsed for the last operation, so that a file
//      edited between two operations is read afresh, and each file is parsed
//      once during this one;
//   3. hides the buttons (bt_hide), unless the operation keeps them shown;
//      an operation that hides them shows them again (bt_dis) when done;
//   4. runs the operation;
//   5. ends a command word's run: "OK" in msg.txt when the operation returned.
//
// A failure anywhere below is an OperationError, or any other exception: a
// file, port or link failure that nobody below had more to say about, memory
// running out, a fault of our own. report_failures(), around every window
// event and start-up, is the one boundary: it turns each into the run's end,
// with a command word "Error: " + its text in msg.txt (exit status 1); in an
// interactive run a critical box under its title, then the end without an
// outcome (exit status 3). Nothing escapes it but the ProgramEnd it passes
// on. This is the only place that decides by the command word how a run
// ends; the end itself is a ProgramEnd (session/ending.h).
#pragma once

#include <optional>
#include <string_view>

#include "platform/window.h"
#include "session/ending.h"
#include "session/state.h"

namespace kyr {

struct Operation {
  std::optional<Button> button;     // the button that starts it, if any
  // The command word that starts it; empty for a button-only operation, and
  // an empty word never matches a command line.
  std::wstring_view command_word;
  void (*run)(State& state);
  // Clear data leaves the buttons as they are while it runs.
  bool keeps_buttons = false;
};

enum class Start { button, command_word };

void run_operation(State& state, const Operation& operation, Start start);

// Ends the run for the failure, as described above.
[[noreturn]] void report_failure(State& state, const OperationError& failure);

// The exception being handled as the failure to report: an OperationError as
// it is, a file failure with its file named relative to the program folder,
// anything else with the system's or the library's description.
OperationError current_failure(const State& state);

// Ends the program without an outcome line (exit status 3), telling the
// calling program why on its standard error; an interactive run also shows
// the text in a box. A command word's run shows none: nobody waits at the
// screen to confirm it.
[[noreturn]] void end_without_outcome(State& state, std::wstring_view title, std::wstring_view text);

template <typename Procedure>
void report_failures(State& state, Procedure procedure) {
  try {
    procedure();
  } catch (const ProgramEnd&) {
    throw;
  } catch (...) {
    report_failure(state, current_failure(state));
  }
}

}  // namespace kyr
