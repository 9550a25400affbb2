// What the program asks of the operating system besides files, the port and
// the window: its language, its folder, a running twin, and ending itself.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kyr {

// Exit statuses, so that a calling program learns from the status what
// msg.txt tells it.
enum class ExitStatus : int { ok = 0, error = 1, close = 2, no_outcome = 3 };

class System {
 public:
  virtual ~System() = default;

  // The system default language identifier (1028 for Chinese, Taiwan).
  virtual int default_language() const = 0;
  // The program directory (KYR_HOME, else the executable's folder).
  virtual std::filesystem::path program_dir() const = 0;
  // True when another instance of this program is running. The first call
  // claims the program for this process.
  virtual bool another_instance_running() = 0;
  // Writes a line to the standard error stream, for the program that
  // started this one: when there is no outcome line to tell it by, or what
  // the outcome line does not say.
  virtual void tell_caller(std::wstring_view line) = 0;
};

// Started programs (the site's pre and post programs, the file manager).
class Processes {
 public:
  virtual ~Processes() = default;
  using Handle = long;
  // Starts a program in a working folder with no arguments; returns a handle,
  // or -1 when it could not be started.
  virtual Handle start(const std::filesystem::path& program, const std::filesystem::path& folder) = 0;
  // True while the started program runs; never waits.
  virtual bool running(Handle handle) = 0;
  // Opens a folder in the desktop's file manager, without waiting.
  virtual void open_folder(const std::filesystem::path& folder) = 0;
};

}  // namespace kyr
