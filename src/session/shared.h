// The procedures that nearly every operation uses: one key of an INI file, a
// whole text file in and out, and ending the program with its outcome line.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/window.h"
#include "session/ending.h"
#include "session/state.h"

namespace kyr {

// The key's value from the file, trimmed; the default when the file, section
// or key is missing; cut to 254 bytes. Each file is parsed once per operation.
std::wstring read_ini(State& state, const std::filesystem::path& file, std::wstring_view section,
                      std::wstring_view key, std::wstring_view default_value);

// The whole file as text without NUL characters (the older build keeps them),
// read as editors save it (platform/text_file.h: a byte-order mark, LF or CR
// line ends).
// A missing file is created empty and reads as the empty text. Throws
// FileError when the file cannot be opened.
std::wstring load_text(const State& state, const std::filesystem::path& path);

// Writes the text as the whole content of the file, durably: a reader sees
// the old content or the new, never a part. Throws FileError.
void save_text(const State& state, const std::filesystem::path& path, std::wstring_view text);

// The system's description of a file failure, naming the file relative to
// the program directory.
std::wstring describe(const State& state, const FileError& error);

// Writes message + CR LF to msg.txt in the program directory and ends the
// program (throws ProgramEnd). The exit status follows the message: 0 for
// "OK", 2 for "CLOSE", 1 otherwise; 3 when msg.txt cannot be written, the
// reason then going to the calling program's standard error.
[[noreturn]] void exit_msg(State& state, std::wstring_view message);

// Runs one of the site's programs (pre.exe, post.exe) from the program
// directory, with no arguments and the program directory as its folder, and
// waits for it to end with the window alive: the status shows `status`, the
// buttons are hidden. A program that cannot be started (missing, not
// executable) is skipped without a word; its exit status is not looked at.
void run_site_program(State& state, std::wstring_view program, std::wstring_view status);

}  // namespace kyr
