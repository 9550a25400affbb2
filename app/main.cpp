// termlink_s and termlink: wires the platform to the program.
//
// The front end is the Qt window when a display is there, the headless one
// when KYR_HEADLESS=1 or there is none. The command line is the text after the
// program name, its arguments joined by single spaces.
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/posix/headless_window.h"
#include "platform/posix/posix_platform.h"
#include "platform/text.h"
#include "shell/form1.h"
#include "session/state.h"
#ifdef KYR_WITH_QT
#include <QApplication>

#include "platform/qt/qt_window.h"
#endif

namespace {

std::wstring command_line_of(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return kyr::from_utf8(line);
}

[[maybe_unused]] bool headless_requested() {
  const char* value = std::getenv("KYR_HEADLESS");
  return value != nullptr && std::string_view(value) == "1";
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

}  // namespace

int main(int argc, char** argv) {
  kyr::install_close_signals();
#ifdef KYR_WITH_QT
  if (!headless_requested() && kyr::qt_display_available()) {
    QApplication application(argc, argv);
    kyr::QtWindow window;
    window.poll_close_request(kyr::close_requested);
    return run(window, argc, argv);
  }
#endif
  kyr::HeadlessWindow window(STDIN_FILENO, stdout, stderr);
  window.poll_close_request(kyr::close_requested);
  return run(window, argc, argv);
}
