// setup: the installer. The Qt window when a display is there and the module
// (setup_qt.so, beside the executable) loads; else the headless front end on
// standard input (also with KYR_HEADLESS=1).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/setup_front_end.h"
#include "platform/posix/commands.h"
#include "platform/posix/headless_setup_window.h"
#include "platform/posix/posix_platform.h"
#include "setup/setup_form.h"

namespace {

bool headless_requested() {
  const char* value = std::getenv("KYR_HEADLESS");
  return value != nullptr && std::string_view(value) == "1";
}

int run(kyr::SetupWindow& window) {
  kyr::PosixCommandShell shell;
  return kyr::setup::run_setup(window, shell, kyr::PosixSystem().default_language());
}

int run_on(kyr::SetupWindow* window, void* /*context*/) { return run(*window); }

std::optional<int> run_with_qt(int argc, char** argv) {
  const std::filesystem::path module = kyr::executable_path().parent_path() / kSetupQtModuleName;
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::nullopt;
  const auto qt_main = reinterpret_cast<KyrSetupQtMain>(::dlsym(handle, kSetupQtMainSymbol));
  if (qt_main == nullptr) return std::nullopt;
  const int status = qt_main(argc, argv, kyr::close_requested, run_on, nullptr);
  if (status < 0) return std::nullopt;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  kyr::install_close_signals();
  if (!headless_requested()) {
    if (const std::optional<int> status = run_with_qt(argc, argv)) return *status;
  }
  kyr::HeadlessSetupWindow window(STDIN_FILENO, stdout, stderr);
  window.poll_close_request(kyr::close_requested);
  return run(window);
}
