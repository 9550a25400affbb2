// The window as the program's procedures use it: the platform's window, plus
// the way the end of the program leaves nested events.
//
// Waits process window messages, so an event (a click, the close request)
// can run inside another event's wait. When a nested event ends the program
// (throws ProgramEnd), the exception must not cross the platform's event
// loop; this window catches it at the event's boundary, tells the platform
// window to quit, and throws it again in the outer procedure as soon as its
// wait returns. From the end on no further event is delivered, and run()
// returns the end's status.
#pragma once

#include <optional>

#include "platform/window.h"
#include "session/ending.h"

namespace kyr {

class ProgramWindow : public Window, private WindowEvents {
 public:
  explicit ProgramWindow(Window& inner) : inner_(inner) {}
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  void set_events(WindowEvents* events) override;

  void set_title(std::wstring_view title) override { inner_.set_title(title); }
  std::wstring title() const override { return inner_.title(); }
  void set_button_caption(Button button, std::wstring_view caption) override {
    inner_.set_button_caption(button, caption);
  }
  void set_button_left(Button button, int left_twips) override { inner_.set_button_left(button, left_twips); }
  int button_left(Button button) const override { return inner_.button_left(button); }
  void set_label_text(std::wstring_view text) override { inner_.set_label_text(text); }
  std::wstring label_text() const override { return inner_.label_text(); }
  void set_label_visible(bool visible) override { inner_.set_label_visible(visible); }
  bool label_visible() const override { return inner_.label_visible(); }
  void set_progress(long done, long total) override { inner_.set_progress(done, total); }
  void set_timer_interval(int milliseconds) override { inner_.set_timer_interval(milliseconds); }
  int timer_interval() const override { return inner_.timer_interval(); }

  void message_box(BoxIcon icon, std::wstring_view title, std::wstring_view text) override;
  std::optional<std::wstring> input_box(std::wstring_view prompt, std::wstring_view title,
                                        std::wstring_view default_text) override;
  void do_events() override;
  void show() override { inner_.show(); }
  // The end's exit status; no_outcome when the platform's loop ended alone.
  int run() override;
  void quit() override { inner_.quit(); }

 private:
  void on_timer() override;
  void on_click(Button button) override;
  void on_double_click() override;
  void on_close() override;

  template <typename Handler>
  void deliver(Handler handler);
  void throw_if_ended() const;

  Window& inner_;
  WindowEvents* events_ = nullptr;
  std::optional<ProgramEnd> end_;
};

}  // namespace kyr
