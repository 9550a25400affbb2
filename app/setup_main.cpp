// setup: the installer. The Qt window when a display is there and the module
// (setup_qt.so, beside the executable) loads; else the headless front end on
// standard input (also with KYR_HEADLESS=1).
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/front_end_module.h"
#include "app/setup_front_end.h"
#include "platform/posix/commands.h"
#include "platform/posix/headless_setup_window.h"
#include "platform/posix/posix_platform.h"
#include "setup/setup_form.h"

namespace {

int run(kyr::SetupWindow& window) {
  kyr::PosixCommandShell shell;
  kyr::PosixSystem system;
  return kyr::setup::run_setup(window, shell, system);
}

int run_on(kyr::SetupWindow* window, void* /*context*/) { return run(*window); }

std::optional<int> run_with_qt(int argc, char** argv) {
  const auto qt_main = kyr::module_entry<KyrSetupQtMain>(kSetupQtModuleName, kSetupQtMainSymbol);
  if (qt_main == nullptr) return std::nullopt;
  const int status = qt_main(argc, argv, kyr::close_requested, run_on, nullptr);
  if (status < 0) return std::nullopt;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  kyr::install_close_signals();
  if (!kyr::headless_requested()) {
    if (const std::optional<int> status = run_with_qt(argc, argv)) return *status;
  }
  kyr::HeadlessSetupWindow window(STDIN_FILENO, stdout, stderr);
  window.poll_close_request(kyr::close_requested);
  return run(window);
}
