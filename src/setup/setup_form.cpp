#include "setup/setup_form.h"

#include <chrono>
#include <stdexcept>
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

SetupForm::SetupForm(SetupWindow& window, CommandShell& shell, int language, std::filesystem::path system)
    : window_(window), shell_(shell), language_(language), system_(std::move(system)) {}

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
  } catch (const std::exception&) {
    // The button stays disabled: what is half installed is installed again
    // by a new run, not by a second click.
    fail(kRunError);
    return;
  }
  outcome_ = ExitStatus::ok;
  window_.end();
}

void SetupForm::install(const std::filesystem::path& folder) {
  window_.set_heading(kSetting);
  std::filesystem::create_directories(system_);
  std::vector<CommandShell::Handle> started;
  for (const std::string_view name : kRuntimeFiles) started.push_back(shell_.start_hidden(install_line(name, system_)));

  write_bytes(install_script_path(folder), install_script(folder, system_));
  const CommandShell::Handle script = shell_.start_hidden(run_script_line(folder));
  if (script < 0) throw RunError("the install script did not start");
  started.push_back(script);
  wait_for(started);
  // The script's last line deletes it: still there, it stopped on a failure.
  if (file_exists(install_script_path(folder))) throw RunError("the install script failed");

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

void SetupForm::fail(std::wstring_view text) {
  outcome_ = ExitStatus::error;
  window_.message_box(kWindowTitle, text);
}

int run_setup(SetupWindow& window, CommandShell& shell, int language) {
  SetupForm form(window, shell, language, system_folder());
  form.load();
  window.run();
  return static_cast<int>(form.outcome());
}

}  // namespace kyr::setup
