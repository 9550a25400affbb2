// What every window does, whichever front end shows it: one suite of cases,
// run by the unit tests against the headless window and by the gui tests
// against the Qt window on the offscreen platform. What only one front end
// does (the headless window's lines, the Qt window's widgets) stays in that
// front end's own tests.
//
// A front end takes part through a driver that plays the user and runs the
// window:
//
//   class Driver {
//    public:
//     Driver();  // a fresh window, not shown
//     Window& window();
//     // The window's close request (what SIGINT and SIGTERM set in the
//     // program).
//     void poll_close_request(std::function<bool()> requested);
//     // What a user does: a click where the button stands when shown, a
//     // double-click on the background, closing the window.
//     void click(Button button);
//     void double_click_background();
//     void close_by_user();
//     // Answers the next input box; nullopt cancels it. The headless window
//     // cancels by the end of its input, after which every box is
//     // cancelled: a cancel is the last answer of a case.
//     void answer_next_input_box(const std::optional<std::wstring>& answer);
//     // Window::run(), with a safety net that fails the test after a few
//     // seconds rather than hang it.
//     int run();
//   };
//
// Each test program includes this header in one of its sources, defines its
// driver there and instantiates the suite:
//
//   namespace kyr::window_contract {
//   INSTANTIATE_TYPED_TEST_SUITE_P(Headless, WindowContract, HeadlessDriver);
//   }
//
// A case added here (and named in REGISTER_TYPED_TEST_SUITE_P at the end)
// runs against every front end.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window.h"
#include "tests/support/recording_events.h"

namespace kyr::window_contract {

using namespace std::chrono_literals;

template <class Driver>
class WindowContract : public ::testing::Test {
 protected:
  WindowContract() { window().set_events(&events_); }

  Window& window() { return driver_.window(); }
  void show_button(Button button) { window().set_button_left(button, kButtonShownLeft); }

  // Rounds of do_events(), the way a long step of the program keeps the
  // window alive, until `done` (failing after a few seconds rather than
  // hanging), or for a while.
  void pump_until(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < give_up) pump_round();
    EXPECT_TRUE(done()) << "the window did not reach the expected state";
  }
  void pump_for(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) pump_round();
  }

  // Declared first, so that the window goes before the events it calls.
  RecordingEvents events_;
  Driver driver_;

 private:
  void pump_round() {
    window().do_events();
    std::this_thread::sleep_for(500us);
  }
};

TYPED_TEST_SUITE_P(WindowContract);

TYPED_TEST_P(WindowContract, StartsTitledWithNoButtonShown) {
  Window& window = this->window();
  EXPECT_EQ(window.title(), L"KYR");
  for (Button button : kAllButtons) {
    SCOPED_TRACE(button_name(button));
    EXPECT_EQ(window.button_left(button), kButtonStartLeft);
    EXPECT_FALSE(button_shown(window, button));
  }
  EXPECT_EQ(window.label_text(), L"");
  EXPECT_TRUE(window.label_visible());
  EXPECT_EQ(window.timer_interval(), 0);
}

// The shell reads back what it set (the status text to blink it, a button's
// place to know whether it is shown): word for word, line breaks included.
TYPED_TEST_P(WindowContract, ReadsBackWhatWasSet) {
  Window& window = this->window();
  window.show();
  window.set_title(L"com: 3   set: 115200,n,8,1");
  EXPECT_EQ(window.title(), L"com: 3   set: 115200,n,8,1");
  window.set_label_text(L"第一行\r\n第二行");
  EXPECT_EQ(window.label_text(), L"第一行\r\n第二行");
  window.set_label_visible(false);
  EXPECT_FALSE(window.label_visible());
  window.set_label_visible(true);
  EXPECT_TRUE(window.label_visible());

  for (Button button : kAllButtons) {
    SCOPED_TRACE(button_name(button));
    for (int left : {kButtonShownLeft, kButtonHiddenLeft, kButtonStartLeft}) {
      window.set_button_left(button, left);
      EXPECT_EQ(window.button_left(button), left);
      EXPECT_EQ(button_shown(window, button), left == kButtonShownLeft);
    }
  }
}

TYPED_TEST_P(WindowContract, ClicksReachShownButtonsOnly) {
  struct Case {
    const char* moment;
    int left;
    bool clicks;
  };
  const Case cases[] = {
      {"never shown", kButtonStartLeft, false},
      {"shown", kButtonShownLeft, true},
      {"hidden again", kButtonHiddenLeft, false},
  };
  this->window().show();
  for (Button button : kAllButtons) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(button_name(button)) + " " + c.moment);
      this->events_.log.clear();
      this->window().set_button_left(button, c.left);
      this->driver_.click(button);
      const std::vector<std::string> clicked = {"click " + std::string(button_name(button))};
      EXPECT_EQ(this->events_.log, c.clicks ? clicked : std::vector<std::string>{});
    }
  }
}

TYPED_TEST_P(WindowContract, DoubleClickOnTheBackground) {
  this->window().show();
  this->show_button(Button::ul);
  this->driver_.double_click_background();
  EXPECT_EQ(this->events_.log, std::vector<std::string>{"dblclick"});
}

TYPED_TEST_P(WindowContract, InputBoxReturnsTheAnswerOrNothingWhenCancelled) {
  const std::optional<std::wstring> answers[] = {
      L"482915736",
      L" 上传 ",     // blanks and Chinese text as typed
      L"",           // an accepted empty answer is an answer, not a cancel
      std::nullopt,  // cancelled
  };
  this->window().show();
  for (const auto& answer : answers) {
    SCOPED_TRACE(::testing::PrintToString(answer));
    this->driver_.answer_next_input_box(answer);
    EXPECT_EQ(this->window().input_box(L"Serial number: ", L"服务", L""), answer);
  }
  EXPECT_TRUE(this->events_.log.empty());
}

// A search step pumps events for many intervals; its own timer must not
// call it again meanwhile, whether the events are pumped or the window's
// own loop runs.
TYPED_TEST_P(WindowContract, TimerIsNotReenteredWhileItsHandlerPumps) {
  int ticks = 0;
  int depth = 0;
  int deepest = 0;
  this->events_.on_timer_hook = [&] {
    ++depth;
    deepest = std::max(deepest, depth);
    if (++ticks == 1) {
      const auto until = std::chrono::steady_clock::now() + 30ms;
      while (std::chrono::steady_clock::now() < until) this->window().do_events();
    }
    --depth;
  };
  this->window().show();
  this->window().set_timer_interval(1);
  EXPECT_EQ(this->window().timer_interval(), 1);
  this->pump_until([&] { return ticks >= 3; });
  EXPECT_EQ(deepest, 1) << "pumping events";

  ticks = 0;
  deepest = 0;
  this->driver_.poll_close_request([&] { return ticks >= 3; });
  EXPECT_EQ(this->driver_.run(), 0);
  EXPECT_EQ(deepest, 1) << "in the window's own loop";
}

TYPED_TEST_P(WindowContract, TimerKeepsItsIntervalAndStopsAtZero) {
  Window& window = this->window();
  RecordingEvents& events = this->events_;
  window.set_timer_interval(99);
  EXPECT_EQ(window.timer_interval(), 99);
  window.set_timer_interval(0);
  EXPECT_EQ(window.timer_interval(), 0);
  window.set_timer_interval(-5);
  EXPECT_EQ(window.timer_interval(), 0);

  // Setting the running interval again must not postpone the tick: if it
  // restarted the timer, this would never see one.
  window.set_timer_interval(20);
  this->pump_until([&] {
    window.set_timer_interval(20);
    return events.count("timer") > 0;
  });
  EXPECT_EQ(events.count("timer"), 1);

  // Interval 0 stops the timer, set from outside or by its own handler.
  window.set_timer_interval(0);
  this->pump_for(30ms);
  EXPECT_EQ(events.count("timer"), 1) << "stopped from outside";

  events.on_timer_hook = [&] { window.set_timer_interval(0); };
  window.set_timer_interval(1);
  this->pump_until([&] { return events.count("timer") == 2; });
  this->pump_for(30ms);
  EXPECT_EQ(events.count("timer"), 2) << "stopped by the handler";
}

TYPED_TEST_P(WindowContract, CloseRequestClosesTheWindowAndEndsRun) {
  RecordingEvents& events = this->events_;
  this->window().show();
  this->window().set_timer_interval(1);
  this->driver_.poll_close_request([&] { return events.count("timer") >= 3; });
  EXPECT_EQ(this->driver_.run(), 0);
  EXPECT_GE(events.count("timer"), 3);
  EXPECT_EQ(events.count("close"), 1);
  EXPECT_EQ(events.log.back(), "close");
}

TYPED_TEST_P(WindowContract, ClosingByTheUserCallsOnCloseOnce) {
  this->window().show();
  this->driver_.close_by_user();
  this->driver_.close_by_user();
  EXPECT_EQ(this->events_.log, std::vector<std::string>{"close"});
  EXPECT_EQ(this->driver_.run(), 0) << "a window closed before run() has nothing to run";
}

// The program ends: an open box closes, run() returns at once, the timer
// ticks no more and on_close() does not run.
TYPED_TEST_P(WindowContract, QuitClosesOpenBoxesAndEndsRunWithoutOnClose) {
  this->events_.on_timer_hook = [&] { this->window().quit(); };
  this->window().show();
  this->window().set_timer_interval(1);
  EXPECT_EQ(this->window().input_box(L"Serial number: ", L"", L""), std::nullopt);
  EXPECT_EQ(this->driver_.run(), 0);
  this->pump_for(20ms);
  EXPECT_EQ(this->events_.log, std::vector<std::string>{"timer"});
}

REGISTER_TYPED_TEST_SUITE_P(WindowContract, StartsTitledWithNoButtonShown, ReadsBackWhatWasSet,
                            ClicksReachShownButtonsOnly, DoubleClickOnTheBackground,
                            InputBoxReturnsTheAnswerOrNothingWhenCancelled,
                            TimerIsNotReenteredWhileItsHandlerPumps, TimerKeepsItsIntervalAndStopsAtZero,
                            CloseRequestClosesTheWindowAndEndsRun, ClosingByTheUserCallsOnCloseOnce,
                            QuitClosesOpenBoxesAndEndsRunWithoutOnClose);

}  // namespace kyr::window_contract
