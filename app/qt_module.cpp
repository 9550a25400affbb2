// The Qt front end module (see qt_front_end.h).
#include <QApplication>

#include "app/qt_front_end.h"
#include "platform/qt/qt_window.h"

// Exported with C linkage and default visibility so main() can look it up by kQtMainSymbol.
extern "C" __attribute__((visibility("default"))) int kyr_qt_main(int argc, char** argv,
                                                                  bool (*close_requested)(),
                                                                  KyrRunOnWindow run, void* context) {
  // Checked before QApplication exists, so -1 leaves the caller to fall back to headless.
  if (!kyr::qt_display_available()) return -1;
  QApplication application(argc, argv);
  kyr::QtWindow window;
  window.poll_close_request(close_requested);
  return run(&window, context);
}
