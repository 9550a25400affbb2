/*
 * Implements the helpers most operations share: single INI keys read through the state's
 * per-operation cache, whole text files read and written in the state's code page, and ways of
 * ending the program or an operation. exit_msg, refuse and RememberedFailure::report all end in a
 * throw, so the caller unwinds to whatever catches ProgramEnd or OperationError. RememberedFailure
 * holds only the latest failure's description and raises it only when report is called.
 * run_site_program blocks its caller but keeps pumping window events until the child ends.
 */
#include "session/shared.h"

#include <algorithm>
#include <chrono>

#include "platform/text.h"
#include "platform/text_file.h"
#include "session/display.h"
#include "session/texts.h"

namespace kyr {

std::filesystem::path State::program_path(std::wstring_view relative) const {
  return program_dir / path_of(relative);
}

std::wstring read_ini(State& state, const std::filesystem::path& file, std::wstring_view section,
                      std::wstring_view key, std::wstring_view default_value) {
  const IniFile& parsed = state.settings.ini_cache.file(file, state.code_page);
  // The default goes through trim too, so a padded default comes back trimmed.
  return trim(parsed.get(section, key, default_value));
}

std::wstring load_text(const State& state, const std::filesystem::path& path) {
  if (!file_exists(path)) write_bytes(path, {});
  std::wstring text = decode_text_file(read_bytes(path), state.code_page);
  // std::erase drops every NUL wherever it sits: "a\0b" becomes "ab", so character offsets after a
  // NUL shift.
  if (!state.profile.keeps_nul) std::erase(text, L'\0');
  return text;
}

void save_text(const State& state, const std::filesystem::path& path, std::wstring_view text) {
  write_bytes(path, encode(text, state.code_page));
}

std::wstring describe(const State& state, const FileError& error) {
  return error.description_relative_to(state.program_dir);
}

void exit_msg(State& state, std::wstring_view message) {
  ExitStatus status = ExitStatus::error;
  // The comparisons are exact and case-sensitive: "ok" or "OK " end with the error status.
  if (message == L"OK") status = ExitStatus::ok;
  if (message == L"CLOSE") status = ExitStatus::close;
  try {
    save_text(state, state.program_dir / "msg.txt", std::wstring(message) + L"\r\n");
  } catch (const FileError& error) {
    // Nothing left to tell it to but the standard error stream.
    state.io.system.tell_caller(describe(state, error) + L"; outcome: " + std::wstring(message));
    // This overrides the status chosen above: even "OK" ends as no_outcome when msg.txt cannot be
    // written.
    status = ExitStatus::no_outcome;
  }
  // Only FileError is caught above; any other exception from save_text escapes instead of
  // ProgramEnd.
  throw ProgramEnd{status};
}

// The title is always the fixed lowercase one, never a translated text.
void refuse(std::wstring text) { throw OperationError{std::wstring(kOperationErrorTitle), std::move(text)}; }

void RememberedFailure::report(std::wstring_view title) const {
  // Nothing is thrown when nothing was remembered; report does not clear last_, so a second call
  // throws again.
  if (last_) throw OperationError{std::wstring(title), *last_};
}

// Each remember replaces the previous description; only the latest survives.
void RememberedFailure::remember(const FileError& error) { last_ = describe(state_, error); }

// The what() text is taken as UTF-8.
void RememberedFailure::remember(const std::runtime_error& error) { last_ = from_utf8(error.what()); }

void run_site_program(State& state, std::wstring_view program, std::wstring_view status) {
  // Polled like this, the window takes its events three times between two
  // looks at the program.
  constexpr std::chrono::milliseconds kPollWait{5};
  constexpr int kPumpsPerPoll = 3;
  show_status(state, status);
  bt_hide(state);
  // Lets the window process the new status and the hidden buttons before the child starts.
  state.io.window.do_events();
  Processes& processes = state.io.processes;
  const Processes::Handle handle = processes.start(state.program_path(program), state.program_dir);
  // A negative handle means no process was started; the status stays shown and the buttons stay
  // hidden.
  if (handle < 0) return;
  while (processes.running(handle)) {
    state.io.clock.sleep(kPollWait);
    for (int pump = 0; pump < kPumpsPerPoll; ++pump) state.io.window.do_events();
  }
}

}  // namespace kyr
