// SETUP: the installer's window and its one operation.
//
// The click installs into the folder in the path box P, which must hold files
// and the subfolders dll/ and drv/:
//   1. the runtime files (kRuntimeFiles) from the current folder go into the
//      system folder, each copied and then registered, as hidden commands;
//   2. the install script (P/drv/u.sh on Linux) is written and started
//      hidden; it installs P/dll, runs the site's driver set-up
//      P/drv/drvset and deletes itself;
//   3. the installer waits until the script and the commands have ended: a
//      script that ended and is still there has failed, and its exit status
//      names the line it stopped at;
//   4. the serial access is checked and the udev rule written (site.h), and
//      the closing box tells the result.
// A failure shows "Error! ReSetup Please" with its cause (the file, or the
// script's line) on the next line, and writes the cause to standard error.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/commands.h"
#include "platform/setup_window.h"
#include "platform/system.h"

namespace kyr::setup {

// What termlink needs at run time that a bare Debian lacks: the Qt libraries
// behind its window module and those they need in turn, as they ship beside
// the installer.
inline constexpr std::array<std::string_view, 12> kRuntimeFiles = {
    "libQt6Core.so.6",         "libQt6Gui.so.6",   "libQt6Widgets.so.6", "libQt6DBus.so.6",
    "libQt6XcbQpa.so.6",       "libicuuc.so.72",   "libicui18n.so.72",   "libicudata.so.72",
    "libdouble-conversion.so.3", "libpcre2-16.so.0", "libmd4c.so.0",       "libb2.so.1"};

inline constexpr std::wstring_view kDefaultPath = L"/opt/kyr";

class SetupForm : public SetupEvents {
 public:
  // The language and the standard error stream are the system's; the files
  // go into system_folder.
  SetupForm(SetupWindow& window, CommandShell& shell, System& system, std::filesystem::path system_folder);

  // Form_Load: the captions by language, the default path; shows the window.
  void load();
  // Command1_Click.
  void on_start() override;

  // 0 once installed, 1 after an error box, 2 when closed before either.
  ExitStatus outcome() const { return outcome_; }

 private:
  void install(const std::filesystem::path& folder);
  void wait_for(const std::vector<CommandShell::Handle>& started);
  void fail(std::wstring_view cause);

  SetupWindow& window_;
  CommandShell& shell_;
  System& system_;
  int language_;
  std::filesystem::path system_folder_;
  ExitStatus outcome_ = ExitStatus::close;
};

// Runs the installer on a window until it ends; returns the exit status.
int run_setup(SetupWindow& window, CommandShell& shell, System& system);

}  // namespace kyr::setup
