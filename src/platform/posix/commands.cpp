// The installer's command lines for sh, and `/bin/sh -c` to run them.
#include "platform/posix/commands.h"

#include <fcntl.h>
#include <spawn.h>

#include <array>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"

// Passed to posix_spawn, so the child gets the installer's environment as it stands.
extern char** environ;

namespace kyr {
namespace {

constexpr std::string_view kLdconfig = "/sbin/ldconfig";

// A path as one shell word.
std::string shell_path(const std::filesystem::path& path) { return shell_word(path.native()); }

// The files of <path>/dll of one kind, found by the script itself: the
// folder's content belongs to the site, not to the installer.
std::string find_in_dll(const std::filesystem::path& install_folder, FileKind kind) {
  // -maxdepth 1 keeps the search inside the folder itself, and -type f leaves out folders and
  // links.
  std::string line = "find " + shell_path(install_folder / "dll") + " -maxdepth 1 -type f";
  switch (kind) {
    // Each pattern is single-quoted so that sh hands it to find unexpanded; '*.so*' matches any
    // name that contains .so, such as libx.so.1.
    case FileKind::library: return line + " -name '*.so*'";
    // Outside the libraries, the owner's execute bit decides between program and data here, not
    // kind_of's list of endings.
    case FileKind::program: return line + " ! -name '*.so*' -perm -u=x";
    case FileKind::data: return line + " ! -name '*.so*' ! -perm -u=x";
  }
  // Reached only when kind holds a value outside the enum.
  return line;
}

std::string copy_from_dll(const std::filesystem::path& install_folder, const std::filesystem::path& system,
                          FileKind kind) {
  // "{} +" hands many files to one cp, so -t has to name the target folder first.
  return find_in_dll(install_folder, kind) + " -exec cp -f -t " + shell_path(system) + " {} +";
}

// The copies in the system folder of the dll files of one kind get the bits
// that make them usable.
std::string mark_copies(const std::filesystem::path& install_folder, const std::filesystem::path& system,
                        FileKind kind, std::string_view mode) {
  // -printf '%f\0' gives NUL-separated base names, so names with blanks survive; the subshell's cd
  // makes chmod change the copies in system rather than the originals in dll, and -r runs no chmod
  // when nothing was found.
  return find_in_dll(install_folder, kind) + " -printf '%f\\0' | (cd " + shell_path(system) +
         " && xargs -0r chmod " + std::string(mode) + ")";
}

// The install script, line by line. A failing line stops the script with
// its own number as the exit status, so that the installer can name it.
std::vector<std::string> install_script_lines(const std::filesystem::path& install_folder,
                                              const std::filesystem::path& system) {
  const std::filesystem::path drv = install_folder / "drv";
  // The order matters: ldconfig runs only after the copies, and deleting the script comes last, so
  // the script is still there after any failure.
  std::vector<std::string> lines = {
      copy_from_dll(install_folder, system, FileKind::library),
      copy_from_dll(install_folder, system, FileKind::program),
      copy_from_dll(install_folder, system, FileKind::data),
      std::string(kLdconfig) + " -n " + shell_path(system),
      mark_copies(install_folder, system, FileKind::program, "a+rx"),
      mark_copies(install_folder, system, FileKind::data, "a+r"),
      "cd " + shell_path(drv),
      "if [ -e ./drvset ]; then ./drvset; fi",
      delete_line(drv / "setup"),
      delete_line(install_script_path(install_folder)),
  };
  // For example, the ldconfig line at index 3 gets " || exit 4".
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] += " || exit " + std::to_string(i + 1);
  return lines;
}

}  // namespace

// it's becomes 'it'\''s': the quote closes, an escaped quote follows, and the quote opens again.
std::string shell_word(std::string_view word) {
  std::string result = "'";
  for (char c : word) {
    if (c == '\'') {
      result += "'\\''";
    } else {
      result += c;
    }
  }
  return result + "'";
}

FileKind kind_of(std::string_view file_name) {
  // "libfoo.so.1" contains ".so." and is a library; "foo.sort" neither ends in ".so" nor contains
  // ".so.", so it falls through to the endings below.
  if (file_name.ends_with(".so") || file_name.find(".so.") != std::string_view::npos) return FileKind::library;
  constexpr std::array<std::string_view, 6> data_endings = {".ttf", ".ttc", ".otf", ".txt", ".ini", ".conf"};
  for (std::string_view ending : data_endings) {
    if (file_name.ends_with(ending)) return FileKind::data;
  }
  return FileKind::program;
}

std::string copy_line(const std::filesystem::path& from, const std::filesystem::path& folder) {
  // The trailing slash makes cp treat the target as a folder, so a missing folder makes it fail
  // instead of copying to a file with the folder's name.
  return "cp -f " + shell_path(from) + " " + shell_word(folder.native() + "/");
}

std::string register_line(const std::filesystem::path& file, FileKind kind) {
  switch (kind) {
    // ldconfig -l handles only the library named on its command line.
    case FileKind::library: return std::string(kLdconfig) + " -l " + shell_path(file);
    case FileKind::program: return "chmod a+rx " + shell_path(file);
    case FileKind::data: return "chmod a+r " + shell_path(file);
  }
  return {};
}

std::string delete_line(const std::filesystem::path& file) { return "rm -f " + shell_path(file); }

std::string install_line(std::string_view file_name, const std::filesystem::path& system) {
  const std::filesystem::path name(file_name);
  // With &&, registration runs only after a successful copy, on the copy at system/name.
  return copy_line(name, system) + " && " + register_line(system / name, kind_of(file_name));
}

std::filesystem::path install_script_path(const std::filesystem::path& install_folder) {
  return install_folder / "drv" / "u.sh";
}

// Each line ends in a newline, so the last one is ended too.
std::string install_script(const std::filesystem::path& install_folder, const std::filesystem::path& system) {
  std::string script;
  for (const std::string& line : install_script_lines(install_folder, system)) script += line + "\n";
  return script;
}

std::string run_script_line(const std::filesystem::path& install_folder) {
  return "sh " + shell_path(install_script_path(install_folder));
}

std::optional<std::string> failed_script_line(const std::filesystem::path& install_folder,
                                              const std::filesystem::path& system, int exit_status) {
  // Builds the lines again from the same arguments, so the numbers match the script that was
  // written.
  const std::vector<std::string> lines = install_script_lines(install_folder, system);
  // Any status outside 1 to the number of lines, 0 among them, names no line.
  if (exit_status < 1 || static_cast<std::size_t>(exit_status) > lines.size()) return std::nullopt;
  return lines[static_cast<std::size_t>(exit_status) - 1];
}

CommandShell::Handle PosixCommandShell::start_hidden(const std::string& line) {
  // Standard input reads /dev/null, standard output writes to it, and standard error is a copy of
  // standard output.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::string shell = "/bin/sh";
  std::string option = "-c";
  std::string command = line;
  // posix_spawn wants non-const char pointers, hence the local copies of the strings.
  char* argv[] = {shell.data(), option.data(), command.data(), nullptr};
  pid_t pid = -1;
  const int result = ::posix_spawn(&pid, shell.c_str(), &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error instead of setting errno; any failure gives -1.
  return result == 0 ? pid : -1;
}

bool PosixCommandShell::running(Handle handle) {
  // A handle already seen to end is answered from ended_, without asking the system again.
  if (ended_.contains(handle)) return false;
  int status = -1;
  if (child_running(static_cast<pid_t>(handle), &status)) return true;
  // Once reaped, the process id may be given to another process.
  ended_[handle] = status;
  return false;
}

int PosixCommandShell::exit_status(Handle handle) {
  const auto found = ended_.find(handle);
  // A handle not yet seen to end, or never started, gives -1.
  return found == ended_.end() ? -1 : found->second;
}

}  // namespace kyr
