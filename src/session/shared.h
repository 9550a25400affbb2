// The procedures that nearly every operation uses: one key of an INI file, a
// whole text file in and out, and ending the program with its outcome line.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/window.h"
#include "session/state.h"

namespace kyr {

// The key's value from the file named by state.ini_path, trimmed; the default
// when the file, section or key is missing; cut to 254 bytes.
std::wstring read_ini(State& state, std::wstring_view section, std::wstring_view key,
                      std::wstring_view default_value);

// The whole file as text without NUL characters (the older build keeps them).
// A missing file is created empty and reads as the empty text. Throws
// FileError when the file cannot be opened.
std::wstring load_text(const State& state, const std::filesystem::path& path);

// Writes the text as the whole content of the file. Throws FileError.
void save_text(const State& state, const std::filesystem::path& path, std::wstring_view text);

// Writes message + CR LF to msg.txt in the program directory and ends the
// program at once. The exit status follows the message: 0 for "OK", 2 for
// "CLOSE", 1 otherwise.
[[noreturn]] void exit_msg(State& state, std::wstring_view message);

// Shows a box and ends the program without an outcome line.
[[noreturn]] void box_and_end(State& state, BoxIcon icon, std::wstring_view title,
                              std::wstring_view text);

// A failure of an operation: "Error: " + text in msg.txt when a command word
// runs, else a critical box with the title, then the end of the program.
[[noreturn]] void fail(State& state, std::wstring_view box_title, std::wstring_view text);

}  // namespace kyr
