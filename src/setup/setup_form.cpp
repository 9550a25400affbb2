#include "setup/setup_form.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/text.h"
#include "setup/site.h"
#include "setup/texts.h"

namespace kyr::setup {
namespace {

// How often the wait looks at the started commands; the window is kept
// alive in between.
constexpr std::chrono::milliseconds kWaitStep{20};

class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder the path box names, absolute and without "." or ".." or links:
// the install script changes into drv/, where a relative path would name
// another folder. Empty when there is no such folder.
std::filesystem::path installation_folder(std::wstring_view typed) {
  if (typed.empty()) return {};
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::canonical(path_of(typed), ec);
  return ec ? std::filesystem::path() : folder;
}

}  // namespace

SetupForm::SetupForm(SetupWindow& window, CommandShell& shell, System& system, std::filesystem::path system_folder)
    : window_(window),
      shell_(shell),
      system_(system),
      language_(system.default_language()),
      system_folder_(std::move(system_folder)) {}

void SetupForm::load() {
  const Captions& captions = captions_for(language_);
  window_.set_events(this);
  window_.set_title(kWindowTitle);
  window_.set_heading(captions.heading);
  window_.set_path_label(captions.path_label);
  window_.set_button_caption(captions.button);
  window_.set_path(kDefaultPath);
  window_.set_button_enabled(true);
  window_.show();
}

void SetupForm::on_start() {
  window_.set_button_enabled(false);
  const std::filesystem::path folder = installation_folder(window_.path());
  // Only files count: a folder that holds nothing but subfolders is no
  // installation folder.
  if (folder.empty() || list_files(folder, L"*").empty()) {
    outcome_ = ExitStatus::error;
    window_.message_box(kWindowTitle, kPathError);
    window_.set_button_enabled(true);
    return;
  }
  try {
    install(folder);
  } catch (const std::exception& error) {
    // The button stays disabled: what is half installed is installed again
    // by a new run, not by a second click.
    fail(from_utf8(error.what()));
    return;
  }
  outcome_ = ExitStatus::ok;
  window_.end();
}

void SetupForm::install(const std::filesystem::path& folder) {
  window_.set_heading(kSetting);
  std::error_code ec;
  std::filesystem::create_directories(system_folder_, ec);
  if (ec) throw FileError(system_folder_, ec.message());
  std::vector<CommandShell::Handle> started;
  for (const std::string_view name : kRuntimeFiles) {
    started.push_back(shell_.start_hidden(shell_.install_line(name, system_folder_)));
  }

  const std::filesystem::path script_path = shell_.install_script_path(folder);
  write_bytes(script_path, shell_.install_script(folder, system_folder_));
  const std::string run_line = shell_.run_script_line(folder);
  const CommandShell::Handle script = shell_.start_hidden(run_line);
  if (script < 0) throw RunError("cannot start " + run_line);
  started.push_back(script);
  wait_for(started);
  // The script's last line deletes it: still there, it stopped on a failure.
  if (file_exists(script_path)) {
    const int status = shell_.exit_status(script);
    const std::optional<std::string> line = shell_.failed_script_line(folder, system_folder_, status);
    throw RunError(script_path.string() + (line ? " stopped at line " + std::to_string(status) + ": " + *line
                                                : " is still there after it ended with status " +
                                                      std::to_string(status)));
  }

  const std::wstring site = prepare_site(language_);
  window_.message_box(kWindowTitle, std::wstring(captions_for(language_).done) + L"\n" + site);
}

void SetupForm::wait_for(const std::vector<CommandShell::Handle>& started) {
  for (const CommandShell::Handle handle : started) {
    while (shell_.running(handle)) {
      window_.do_events();
      std::this_thread::sleep_for(kWaitStep);
    }
  }
}

void SetupForm::fail(std::wstring_view cause) {
  outcome_ = ExitStatus::error;
  system_.tell_caller(cause);
  window_.message_box(kWindowTitle, std::wstring(kRunError) + L"\n" + std::wstring(cause));
}

int run_setup(SetupWindow& window, CommandShell& shell, System& system) {
  SetupForm form(window, shell, system, system_folder(shell));
  form.load();
  window.run();
  return static_cast<int>(form.outcome());
}

}  // namespace kyr::setup
