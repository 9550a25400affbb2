// Command lines for the installer: what it asks the shell to do on Linux.
//
// Every path goes into a command line single-quoted (see shell_word()), so that a
// folder named "a b", "it's" or "x;rm -rf ~" is one argument and never code.
// Lines are run by `sh -c` (CommandShell); the install script is run by `sh`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kyr {

// The folder that receives the runtime files and the files of <path>/dll:
// KYR_SYSTEM_DIR when set, else /usr/local/lib/kyr.
std::filesystem::path system_folder();
inline constexpr const char* kDefaultSystemFolder = "/usr/local/lib/kyr";

// The word as one shell argument: inside single quotes, each ' written '\''.
std::string shell_word(std::string_view word);

// What makes a copied file usable decides how it is registered: a shared
// library gets its version links from ldconfig, a program its run bits, a
// data file the read bits for every user (the installer usually runs as
// root, and termlink as someone else).
enum class FileKind { library, program, data };
// By name: "*.so" and "*.so.<n>..." are libraries, "*.ttf", "*.ttc", "*.otf",
// "*.txt", "*.ini", "*.conf" data, anything else a program.
FileKind kind_of(std::string_view file_name);

// "cp -f '<from>' '<folder>/'": replaces a file of the same name.
std::string copy_line(const std::filesystem::path& from, const std::filesystem::path& folder);
// The line that registers the file `file` (already in its folder) as `kind`.
std::string register_line(const std::filesystem::path& file, FileKind kind);
// "rm -f '<file>'": no complaint when the file is gone already.
std::string delete_line(const std::filesystem::path& file);
// One runtime file from the current folder into the system folder: the copy,
// then its registration, which must not start before the copy has ended.
std::string install_line(std::string_view file_name, const std::filesystem::path& system);

// The install script <path>/drv/u.sh, ten lines, each stopping the script at
// its first failure so that the script stays in place to tell of it, with
// the line's number as the script's exit status:
//   1-3  copy the libraries, programs and data files of <path>/dll
//   4-6  register them in the system folder
//   7    cd into <path>/drv
//   8    run ./drvset when there is one
//   9    delete <path>/drv/setup
//   10   delete the script itself: the sign that all went well
std::filesystem::path install_script_path(const std::filesystem::path& install_folder);
std::string install_script(const std::filesystem::path& install_folder, const std::filesystem::path& system);
// The line that runs the script.
std::string run_script_line(const std::filesystem::path& install_folder);
// The line that stopped the script, told by its exit status; none for a
// status that numbers no line.
std::optional<std::string> failed_script_line(const std::filesystem::path& install_folder,
                                              const std::filesystem::path& system, int exit_status);

// Started command lines: hidden (no terminal, no output of theirs mixed with
// ours) and not waited for.
class CommandShell {
 public:
  virtual ~CommandShell() = default;
  using Handle = long;
  // Starts `sh -c line` in the current folder; -1 when it could not start.
  virtual Handle start_hidden(const std::string& line) = 0;
  // True while the started line runs; never waits.
  virtual bool running(Handle handle) = 0;
  // How a line that running() has seen end ended: its exit status, or 128 +
  // the number of the signal that ended it (as the shell tells it); -1 when
  // that is not known.
  virtual int exit_status(Handle handle) = 0;
};

}  // namespace kyr
