// The program's own window: the shell on the real Qt window, with the
// terminal model on an in-memory port. Qt's timer drives the search as in the
// program; the program's waits run on virtual time.
//
// With KYR_SCREENSHOT=<file.png> set, one more case saves a picture of the
// window after start-up (tools/screenshot.sh).
#include <gtest/gtest.h>

#include <QInputDialog>
#include <QPushButton>
#include <QWidget>

#include "platform/qt/qt_window.h"
#include "shell/form1.h"
#include "support/fakes.h"
#include "support/gui_helpers.h"

namespace kyr::testing {
namespace {

kyrsim::Options terminal_at_115200() {
  kyrsim::Options options;
  options.speed = 115200;
  return options;
}

class ShellGuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui::ensure_application("gui_shell_gui_test"); }

  ShellGuiTest() {
    system.dir = dir.path();
    state.program_dir = dir.path();
    window.set_events(&form);
  }

  void start() {
    Form_Load(state);
    window.show();
  }
  QPushButton* button(const char* name) const { return window.widget()->findChild<QPushButton*>(name); }
  bool del_shown() const { return button("del")->x() == twips_to_pixels(kButtonShownLeft); }
  void wait_until_ready() {
    gui::pump_until([&] { return button("dl")->x() == twips_to_pixels(kButtonShownLeft); });
  }

  TempDir dir;
  VirtualClock clock;
  kyrsim::Terminal terminal{terminal_at_115200()};
  kyrsim::MemoryPort port{terminal, clock, 1};
  QtWindow window;
  FakeSystem system;
  FakeProcesses processes;
  State state{Devices{window, port, clock, system, processes}};
  Form1 form{state};
};

TEST_F(ShellGuiTest, CltotZeroShowsTheClearButtonAfterStartup) {
  dir.write("ini/file.ini", L"[File]\r\nCLTOT=0\r\n");
  start();
  EXPECT_FALSE(del_shown());
  wait_until_ready();
  EXPECT_TRUE(del_shown());
  EXPECT_EQ(window.widget()->windowTitle().toStdString(), "com: 1   set: 115200,n,8,1");
}

TEST_F(ShellGuiTest, ServiceCodeRevealsTheClearButton) {
  start();
  wait_until_ready();
  EXPECT_FALSE(del_shown());

  gui::answer_next_modal<QInputDialog>([](QInputDialog* box) {
    EXPECT_EQ(box->labelText().toStdString(), "Serial number: ");
    box->setTextValue("482915736");
    box->accept();
  });
  gui::double_click_at(window.widget(), QPoint(5, 5));
  EXPECT_TRUE(state.form.service_mode);
  EXPECT_TRUE(del_shown());
}

TEST_F(ShellGuiTest, Screenshot) {
  const QString path = qEnvironmentVariable("KYR_SCREENSHOT");
  if (path.isEmpty()) GTEST_SKIP() << "set KYR_SCREENSHOT to a .png path to save a picture";
  dir.write("ini/file.ini", L"[File]\r\nCLTOT=0\r\n");
  start();
  wait_until_ready();
  window.do_events();
  ASSERT_TRUE(window.widget()->grab().save(path)) << "cannot write " << path.toStdString();
}

}  // namespace
}  // namespace kyr::testing
