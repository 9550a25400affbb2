/*
 * Wraps the platform window so that a ProgramEnd thrown inside an event never crosses the
 * platform's loop. deliver catches it, keeps it in end_ and quits the loop; every wait (box, input
 * box, do_events) rethrows it when it returns, and run() reports its status.
 */
#include "shell/program_window.h"

namespace kyr {

void ProgramWindow::set_events(WindowEvents* events) {
  events_ = events;
  // The platform window calls this wrapper, never the receiver directly, so each event passes
  // through deliver.
  inner_.set_events(events ? this : nullptr);
}

void ProgramWindow::message_box(BoxIcon icon, std::wstring_view title, std::wstring_view text) {
  inner_.message_box(icon, title, text);
  throw_if_ended();
}

std::optional<std::wstring> ProgramWindow::input_box(std::wstring_view prompt, std::wstring_view title,
                                                     std::wstring_view default_text) {
  std::optional<std::wstring> answer = inner_.input_box(prompt, title, default_text);
  throw_if_ended();
  return answer;
}

void ProgramWindow::do_events() {
  inner_.do_events();
  throw_if_ended();
}

int ProgramWindow::run() {
  // An end reached before run() skips the loop.
  if (!end_) inner_.run();
  return static_cast<int>(end_ ? end_->status : ExitStatus::no_outcome);
}

void ProgramWindow::on_timer() {
  deliver([this] { events_->on_timer(); });
}

void ProgramWindow::on_click(Button button) {
  deliver([this, button] { events_->on_click(button); });
}

void ProgramWindow::on_double_click() {
  deliver([this] { events_->on_double_click(); });
}

void ProgramWindow::on_close() {
  deliver([this] { events_->on_close(); });
}

template <typename Handler>
void ProgramWindow::deliver(Handler handler) {
  // After an end, or without a receiver, events are dropped.
  if (end_ || events_ == nullptr) return;
  try {
    handler();
  } catch (const ProgramEnd& end) {
    end_ = end;
    inner_.quit();
  }
}

void ProgramWindow::throw_if_ended() const {
  if (end_) throw *end_;
}

}  // namespace kyr
