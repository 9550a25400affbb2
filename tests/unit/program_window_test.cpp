#include "shell/program_window.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace kyr::testing {
namespace {

// Procedures as the shell runs them: the timer's one waits, polling the
// window; closing ends the program; a click counts.
class Procedures : public WindowEvents {
 public:
  explicit Procedures(Window& window) : window_(window) {}
  void on_timer() override {
    for (int poll = 0; poll < 10; ++poll) {
      window_.do_events();
      ++polls_done;
    }
    wait_finished = true;
  }
  void on_click(Button) override { ++clicks; }
  void on_double_click() override {}
  void on_close() override { throw ProgramEnd{ExitStatus::close}; }

  int polls_done = 0;
  bool wait_finished = false;
  int clicks = 0;

 private:
  Window& window_;
};

// The window closed in the middle of a wait: the end leaves the wait and
// the procedure around it at once, never crosses the platform's event loop,
// and nothing runs after it.
TEST(ProgramWindow, AnEndInsideAWaitLeavesEveryOuterProcedure) {
  FakeWindow platform;
  ProgramWindow window(platform);
  Procedures procedures(window);
  window.set_events(&procedures);

  int polls = 0;
  platform.on_do_events = [&] {
    if (++polls == 3) platform.events()->on_close();
    platform.events()->on_click(Button::dl);
  };
  platform.events()->on_timer();  // returns normally: the platform's loop goes on

  EXPECT_EQ(procedures.polls_done, 2);
  EXPECT_FALSE(procedures.wait_finished);
  EXPECT_EQ(procedures.clicks, 2) << "only the clicks before the end";
  EXPECT_TRUE(platform.quit_called);
  EXPECT_EQ(window.run(), static_cast<int>(ExitStatus::close));

  platform.events()->on_click(Button::dl);
  EXPECT_EQ(procedures.clicks, 2);
  EXPECT_THROW(window.do_events(), ProgramEnd);
}

TEST(ProgramWindow, WithoutAnEndTheLoopEndsWithoutOutcome) {
  FakeWindow platform;
  ProgramWindow window(platform);
  Procedures procedures(window);
  window.set_events(&procedures);
  platform.events()->on_timer();
  EXPECT_TRUE(procedures.wait_finished);
  EXPECT_FALSE(platform.quit_called);
  EXPECT_EQ(window.run(), static_cast<int>(ExitStatus::no_outcome));
}

}  // namespace
}  // namespace kyr::testing
