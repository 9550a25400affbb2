// termlink_s and termlink: wires the platform to the program.
//
// The front end is the Qt window when a display is there (the Qt module
// beside the executable, loaded once the close signals are in place), the
// headless one when KYR_HEADLESS=1, there is no display or no module. The
// command line is the text after the program name, its arguments joined by
// single spaces.
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/front_end_module.h"
#include "app/qt_front_end.h"
#include "platform/posix/headless_window.h"
#include "platform/posix/posix_platform.h"
#include "platform/text.h"
#include "session/state.h"
#include "shell/form1.h"

namespace {

std::wstring command_line_of(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return kyr::from_utf8(line);
}

int run(kyr::Window& window, int argc, char** argv) {
  kyr::PosixSerialPort port;
  kyr::RealClock clock;
  kyr::PosixSystem system;
  kyr::PosixProcesses processes;
#ifdef KYR_OLDER_VARIANT
  const kyr::VariantProfile& profile = kyr::kOlderBuild;
#else
  const kyr::VariantProfile& profile = kyr::kCurrentBuild;
#endif
  return kyr::run_program(kyr::Devices{window, port, clock, system, processes}, profile,
                          command_line_of(argc, argv), system.program_dir());
}

struct Arguments {
  int argc;
  char** argv;
};

int run_on(kyr::Window* window, void* context) {
  const auto* arguments = static_cast<const Arguments*>(context);
  return run(*window, arguments->argc, arguments->argv);
}

// The program on the Qt window; nothing when there is no module or no display.
std::optional<int> run_with_qt(int argc, char** argv) {
  const auto qt_main = kyr::module_entry<KyrQtMain>(kQtModuleName, kQtMainSymbol);
  if (qt_main == nullptr) return std::nullopt;
  Arguments arguments{argc, argv};
  const int status = qt_main(argc, argv, kyr::close_requested, run_on, &arguments);
  if (status < 0) return std::nullopt;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  kyr::install_close_signals();
  if (!kyr::headless_requested()) {
    if (const std::optional<int> status = run_with_qt(argc, argv)) return *status;
  }
  kyr::HeadlessWindow window(STDIN_FILENO, stdout, stderr);
  window.poll_close_request(kyr::close_requested);
  return run(window, argc, argv);
}
