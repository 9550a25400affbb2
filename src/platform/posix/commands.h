// The installer's commands on Linux: lines for `sh`, run by `/bin/sh -c`.
//
// Every path goes into a command line single-quoted (see shell_word()), so
// that a folder named "a b", "it's" or "x;rm -rf ~" is one argument and never
// code.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/commands.h"

namespace kyr {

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
// "sh '<path>/drv/u.sh'".
std::string run_script_line(const std::filesystem::path& install_folder);
std::optional<std::string> failed_script_line(const std::filesystem::path& install_folder,
                                              const std::filesystem::path& system, int exit_status);

// The lines above; a started line runs in the current folder with the
// environment as it is; its standard streams are /dev/null, so that nothing
// it prints mixes with what the installer's window prints, and it cannot
// wait for input that never comes. The handle is the process id; running()
// reaps it once it has ended and keeps its exit status.
class PosixCommandShell : public CommandShell {
 public:
  std::filesystem::path default_system_folder() const override { return kDefaultSystemFolder; }
  std::string install_line(std::string_view file_name, const std::filesystem::path& system) const override {
    return kyr::install_line(file_name, system);
  }
  std::filesystem::path install_script_path(const std::filesystem::path& install_folder) const override {
    return kyr::install_script_path(install_folder);
  }
  std::string install_script(const std::filesystem::path& install_folder,
                             const std::filesystem::path& system) const override {
    return kyr::install_script(install_folder, system);
  }
  std::string run_script_line(const std::filesystem::path& install_folder) const override {
    return kyr::run_script_line(install_folder);
  }
  std::optional<std::string> failed_script_line(const std::filesystem::path& install_folder,
                                                const std::filesystem::path& system,
                                                int exit_status) const override {
    return kyr::failed_script_line(install_folder, system, exit_status);
  }

  Handle start_hidden(const std::string& line) override;
  bool running(Handle handle) override;
  int exit_status(Handle handle) override;

 private:
  std::map<Handle, int> ended_;
};

}  // namespace kyr
