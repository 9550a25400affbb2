#include "session/shared.h"

#include <algorithm>
#include <cstdlib>

#include "platform/files.h"
#include "platform/text.h"
#include "session/texts.h"

namespace kyr {

std::filesystem::path State::program_path(std::wstring_view relative) const {
  return program_dir / path_of(relative);
}

std::wstring read_ini(State& state, std::wstring_view section, std::wstring_view key,
                      std::wstring_view default_value) {
  const IniFile& file = state.ini_cache.file(state.ini_path, state.code_page);
  return trim(file.get(section, key, default_value));
}

std::wstring load_text(const State& state, const std::filesystem::path& path) {
  if (!file_exists(path)) write_bytes(path, {});
  std::wstring text = decode(read_bytes(path), state.code_page);
  if (state.variant == Variant::current) std::erase(text, L'\0');
  return text;
}

void save_text(const State& state, const std::filesystem::path& path, std::wstring_view text) {
  write_bytes(path, encode(text, state.code_page));
}

void exit_msg(State& state, std::wstring_view message) {
  ExitStatus status = ExitStatus::error;
  if (message == L"OK") status = ExitStatus::ok;
  if (message == L"CLOSE") status = ExitStatus::close;
  try {
    save_text(state, state.program_dir / "msg.txt", std::wstring(message) + L"\r\n");
  } catch (const FileError&) {
    // Nothing left to tell it to: the calling program sees no msg.txt.
    status = ExitStatus::no_outcome;
  }
  state.io.system.end_program(status);
  std::abort();  // end_program does not return
}

void box_and_end(State& state, BoxIcon icon, std::wstring_view title, std::wstring_view text) {
  state.io.window.message_box(icon, title, text);
  state.io.system.end_program(ExitStatus::no_outcome);
  std::abort();  // end_program does not return
}

void fail(State& state, std::wstring_view box_title, std::wstring_view text) {
  if (state.command_given()) exit_msg(state, L"Error: " + std::wstring(text));
  box_and_end(state, BoxIcon::critical, box_title, text);
}

}  // namespace kyr
