// How an operation runs.
//
// A click on a shown button, or the command word (READ's at start, every
// other once the terminal is started), calls run_operation(), the one place
// that:
//   1. refuses quietly unless the moment is safe: the link is up (READ needs
//      none), no other operation runs, and a click does not cut into a
//      command word's run (waits process window messages, so clicks do
//      arrive meanwhile);
//   2. drops the settings files parsed for the last operation, so that a file
//      edited between two operations is read afresh, and each file is parsed
//      once during this one;
//   3. hides the buttons (bt_hide), unless the operation keeps them shown;
//   4. runs the operation, telling it whether anybody is at the screen
//      (session/outcome.h);
//   5. shows what it returned: in an interactive run the box, the buttons
//      back (bt_dis), a folder opened; for a command word "OK" in msg.txt.
//
// A failure anywhere below is an OperationError, or any other exception: a
// file, port or link failure that nobody below had more to say about, memory
// running out, a fault of our own. report_failures(), around every window
// event and start-up, is the one boundary: it turns each into the run's end,
// with a command word "Error: " + its text in msg.txt (exit status 1); in an
// interactive run a critical box under its title, then the end without an
// outcome (exit status 3). Nothing escapes it but the ProgramEnd it passes
// on. This is the only place that asks whether a command word was given;
// the end itself is a ProgramEnd (session/ending.h).
#pragma once

#include <optional>
#include <string_view>

#include "platform/window.h"
#include "session/ending.h"
#include "session/outcome.h"
#include "session/state.h"

namespace kyr {

struct Operation {
  std::optional<Button> button;     // the button that starts it, if any
  // The command word that starts it; empty for a button-only operation, and
  // an empty word never matches a command line.
  std::wstring_view command_word;
  Outcome (*run)(State& state, const RunContext& run);
  // Clear data leaves the buttons as they are while it runs; the system
  // update hides them itself once its question is answered; READ runs
  // before the window shows.
  bool keeps_buttons = false;
  // READ works on the PC's files alone: it runs at start, before the
  // terminal is searched for, and what follows its word is its argument.
  bool before_search = false;
};

enum class Start { button, command_word };

// When a command word's operation runs: READ's before the terminal is
// searched for, every other once the terminal is started.
enum class Stage { before_search, after_startup };

void run_operation(State& state, const Operation& operation, Start start);

// Runs the operation the command word names at this stage (operations.h).
// After start-up a word that names none ends the run with "OK". Without a
// command word nothing happens.
void run_command_word(State& state, Stage stage);

// A command word started the program: nobody is at the screen. The start-up,
// which is no operation, is told so by its caller.
bool unattended(const State& state);

// Ends the run for the failure, as described above.
[[noreturn]] void report_failure(State& state, const OperationError& failure);

// The exception being handled as the failure to report: an OperationError as
// it is, a file failure with its file named relative to the program folder, a
// settings value the system update refused with its file, key and value, a
// lost link and memory running out in the program's words, anything else
// with the system's or the library's description.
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
