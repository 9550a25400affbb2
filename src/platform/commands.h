// The installer's commands: the lines that put the runtime files and the
// site's dll/ folder in place, written for the system's command interpreter,
// and how they run. One implementation per OS (platform/posix/commands.h:
// sh).
//
// The install script is the installer's protocol with the system: it does its
// steps in order and deletes itself as its last one; a script that stopped at
// a failing line stays where it is, and its exit status is that line's
// number.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kyr {

class CommandShell {
 public:
  virtual ~CommandShell() = default;

  // The folder that receives the runtime files and the files of <path>/dll
  // when KYR_SYSTEM_DIR does not name one (see system_folder()).
  virtual std::filesystem::path default_system_folder() const = 0;

  // One runtime file from the current folder into the system folder: the
  // copy, then its registration, which must not start before the copy has
  // ended.
  virtual std::string install_line(std::string_view file_name, const std::filesystem::path& system) const = 0;
  // Where the install script of the installation folder is written, its
  // content, and the line that runs it.
  virtual std::filesystem::path install_script_path(const std::filesystem::path& install_folder) const = 0;
  virtual std::string install_script(const std::filesystem::path& install_folder,
                                     const std::filesystem::path& system) const = 0;
  virtual std::string run_script_line(const std::filesystem::path& install_folder) const = 0;
  // The line that stopped the script, told by its exit status; none for a
  // status that numbers no line.
  virtual std::optional<std::string> failed_script_line(const std::filesystem::path& install_folder,
                                                        const std::filesystem::path& system,
                                                        int exit_status) const = 0;

  // Started command lines: hidden (no terminal, no output of theirs mixed
  // with ours) and not waited for.
  using Handle = long;
  // Starts the line in the current folder; -1 when it could not start.
  virtual Handle start_hidden(const std::string& line) = 0;
  // True while the started line runs; never waits.
  virtual bool running(Handle handle) = 0;
  // How a line that running() has seen end ended: its exit status, or 128 +
  // the number of the signal that ended it (as the shell tells it); -1 when
  // that is not known.
  virtual int exit_status(Handle handle) = 0;
};

// The folder that receives the runtime files and the files of <path>/dll:
// KYR_SYSTEM_DIR when set, else the shell's default.
std::filesystem::path system_folder(const CommandShell& shell);

}  // namespace kyr
