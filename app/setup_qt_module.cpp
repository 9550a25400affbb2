// The installer's Qt front end module (see setup_front_end.h).
#include <QApplication>

#include "app/setup_front_end.h"
#include "platform/qt/qt_setup_window.h"
#include "platform/qt/qt_window.h"

// Exported unmangled and visible so setup's main() can look it up by kSetupQtMainSymbol.
extern "C" __attribute__((visibility("default"))) int kyr_setup_qt_main(int argc, char** argv,
                                                                        bool (*close_requested)(),
                                                                        KyrSetupOnWindow run, void* context) {
  // Returns -1 before any QApplication is built, so setup falls back to the headless window on
  // standard input.
  if (!kyr::qt_display_available()) return -1;
  QApplication application(argc, argv);
  kyr::QtSetupWindow window;
  window.poll_close_request(close_requested);
  return run(&window, context);
}
