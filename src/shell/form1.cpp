/*
 * Runs the program from start-up to the end of its event loop. run_program wraps the platform
 * window in a ProgramWindow, builds the State on it and runs Form_Load before the window shows.
 * Form_Load sets the language, ends a second instance, clears the last outcome and leftovers, runs
 * READ, checks the clock and starts the first search pass. Later Timer1_Timer either repeats the
 * search or, once a pass has signalled a find, starts the terminal and the command word's
 * operation. Every event goes through report_failures, and a ProgramEnd from any of them becomes
 * the exit status.
 */
#include "shell/form1.h"

#include <filesystem>
#include <system_error>

#include "link/startup.h"
#include "platform/files.h"
#include "platform/text.h"
#include "session/display.h"
#include "session/shared.h"
#include "session/texts.h"
#include "shell/frame.h"
#include "shell/operations.h"
#include "shell/program_window.h"

namespace kyr {

namespace {

// Milliseconds between search passes; each tick also toggles the label, so it blinks at this rate.
constexpr int kSearchInterval = 300;
// The language code that selects the Traditional texts, as the setup texts also use it.
constexpr int kLangTaiwan = 1028;
constexpr int kFirstValidYear = 2012;

// The previous run's outcome must not be read as this run's. A program
// folder that is missing, or a msg.txt that cannot go, leaves no way to tell
// an outcome at all: end at once.
void delete_old_outcome(State& state) {
  // end_without_outcome never returns, so each call below ends the run; the message is the path or
  // name followed by the system's text for the reason.
  const auto cannot_tell = [&state](std::wstring_view what, std::errc reason) {
    end_without_outcome(state, tr(state, texts::error_title),
                        std::wstring(what) + L": " + from_utf8(std::make_error_code(reason).message()));
  };
  std::error_code error;
  // With the error_code overload a failed check returns false, so a folder that cannot be examined
  // is treated like a missing one.
  if (!std::filesystem::is_directory(state.program_dir, error))
    cannot_tell(text_of(state.program_dir), std::errc::no_such_file_or_directory);
  const std::filesystem::path msg = state.program_dir / "msg.txt";
  // symlink_status does not follow a link, so only a msg.txt that is itself a directory ends the
  // run here.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(msg, error)))
    cannot_tell(L"msg.txt", std::errc::is_a_directory);
  try {
    // A failed deletion becomes the run's end, worded by describe(), instead of escaping to the
    // caller.
    if (file_exists(msg)) delete_file(msg);
  } catch (const FileError& failure) {
    end_without_outcome(state, tr(state, texts::error_title), describe(state, failure));
  }
}

// What a power cut left of durable writes in the program's folders. Only
// after the claim on the program folder: a running twin's files are its own.
void remove_leftovers(const State& state) {
  // The empty name stands for the program folder itself.
  for (const wchar_t* folder : {L"", L"ini", L"data", L"data/download", L"data/bak"})
    remove_leftover_temporaries(state.program_path(folder));
}

}  // namespace

void Form_Load(State& state) {
  Window& window = state.io.window;
  System& system = state.io.system;

  // Set first: every tr() call below, the error texts included, depends on it.
  state.lang_tw = system.default_language() == kLangTaiwan;
  state.code_page = code_page_for(state.lang_tw);
  state.link.rx_decoder.set_code_page(state.code_page);
  state.form.service_mode = false;

  // Checked before msg.txt is deleted, so a running twin's outcome file is left alone.
  if (system.another_instance_running()) {
    end_without_outcome(state, tr(state, texts::error_title), tr(state, texts::second_instance));
  }
  delete_old_outcome(state);
  remove_leftovers(state);

  // READ needs no terminal: it ends the run here.
  run_command_word(state, Stage::before_search);

  // Reached only by runs that READ has not ended, so READ works with any PC clock; a year before
  // 2012 becomes an OperationError that report_failures turns into the run's end.
  if (state.io.clock.now().year < kFirstValidYear) {
    throw OperationError{std::wstring(tr(state, texts::error_title)),
                         std::wstring(tr(state, texts::pc_clock_wrong))};
  }

  window.set_title(kWindowStartTitle);
  window.set_label_text(tr(state, texts::searching));
  window.set_label_visible(true);
  window.set_button_caption(Button::ul, tr(state, texts::caption_ul));
  window.set_button_caption(Button::dl, tr(state, texts::caption_dl));
  window.set_button_caption(Button::del, tr(state, texts::caption_del));
  window.set_button_caption(Button::sys, tr(state, texts::caption_sys));
  // Every button starts at kButtonStartLeft; the service code later moves the clear-data button to
  // kButtonShownLeft.
  for (Button button : kAllButtons) window.set_button_left(button, kButtonStartLeft);
  window.set_timer_interval(kSearchInterval);

  // The first pass runs now, before the window shows; later passes wait for the timer.
  state.form.search_again = false;
  search_rtn(state);
}

void Timer1_Timer(State& state) {
  Window& window = state.io.window;
  // An interval equal to kFoundSignalInterval is read as a search pass's sign that the terminal
  // was found; it is reset to 0 before start-up and the command run.
  if (window.timer_interval() == kFoundSignalInterval) {
    window.set_timer_interval(0);
    if (state.profile.hides_label_when_found) window.set_label_visible(false);
    set_rtn(state, RunContext{.unattended = unattended(state)});
    dispatch_command(state);
    return;
  }
  // One more pass runs only when search_again was set; clearing it before the pass lets the pass
  // itself ask for the next one.
  if (state.form.search_again) {
    state.form.search_again = false;
    search_rtn(state);
  }
  window.set_label_visible(!window.label_visible());
}

void Form_DblClick(State& state) {
  // A cancelled box gives no answer and changes nothing; only an exact match of the code turns
  // service mode on.
  const auto answer = state.io.window.input_box(kServicePrompt, L"", L"");
  if (answer && *answer == kServiceCode) {
    state.form.service_mode = true;
    state.io.window.set_button_left(Button::del, kButtonShownLeft);
  }
}

void Form_Unload(State& state) { exit_msg(state, L"CLOSE"); }

void dispatch_command(State& state) { run_command_word(state, Stage::after_startup); }

void Form1::on_timer() {
  // report_failures turns any failure into a ProgramEnd, which ProgramWindow catches at the
  // event's boundary.
  report_failures(state_, [this] { Timer1_Timer(state_); });
}

void Form1::on_click(Button button) {
  report_failures(state_, [this, button] {
    // A button with no operation does nothing; run_operation itself refuses a click at the wrong
    // moment.
    if (const Operation* operation = operation_for(button)) run_operation(state_, *operation, Start::button);
  });
}

void Form1::on_double_click() {
  report_failures(state_, [this] { Form_DblClick(state_); });
}

void Form1::on_close() {
  report_failures(state_, [this] { Form_Unload(state_); });
}

int run_program(Devices devices, const VariantProfile& profile, std::wstring command_line,
                std::filesystem::path program_dir) {
  // The State holds the wrapper, not the platform window, so every box or wait in the procedures
  // rethrows an end reached in a nested event.
  ProgramWindow window(devices.window);
  State state(Devices{window, devices.MSComm1, devices.clock, devices.system, devices.processes}, profile);
  state.command_line = std::move(command_line);
  state.program_dir = std::move(program_dir);

  Form1 form(state);
  window.set_events(&form);
  try {
    // A ProgramEnd from start-up returns its status at once, and the window is never shown.
    report_failures(state, [&state] { Form_Load(state); });
  } catch (const ProgramEnd& end) {
    // Clearing the events before returning leaves the platform window with no pointer to this form
    // or wrapper once they go out of scope.
    window.set_events(nullptr);
    return static_cast<int>(end.status);
  }
  window.show();
  const int status = window.run();
  window.set_events(nullptr);
  return status;
}

}  // namespace kyr
