// Window events recorded as text ("timer", "click dl", "dblclick", "close"),
// with hooks, for the front ends' tests.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace kyr {

struct RecordingEvents : WindowEvents {
  std::vector<std::string> log;
  std::function<void()> on_timer_hook;
  std::function<void(Button)> on_click_hook;
  std::function<void()> on_close_hook;

  void on_timer() override {
    log.push_back("timer");
    if (on_timer_hook) on_timer_hook();
  }
  void on_click(Button button) override {
    log.push_back("click " + std::string(button_name(button)));
    if (on_click_hook) on_click_hook(button);
  }
  void on_double_click() override { log.push_back("dblclick"); }
  void on_close() override {
    log.push_back("close");
    if (on_close_hook) on_close_hook();
  }
  int count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }
};

}  // namespace kyr
