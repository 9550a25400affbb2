// The installer's window for machines without a display.
//
// What the window would show goes to the output stream, one line per change,
// in UTF-8, flushed at once:
//
//   title: <title>
//   Label3: <text>        the title line, later the progress text
//   Label2: <text>        the caption before the path box
//   Text2: <path>         the path box
//   Command1: <caption>
//   Command1 enabled      / Command1 disabled
//
// A message box is one line "<title>: <text>" on the error stream and counts
// as confirmed at once.
//
// The input stream drives it a line at a time: "path <folder>" types the rest
// of the line (blanks included) into the path box, "start" clicks the button
// when it is enabled, "close" closes the window; so does the end of input.
// Lines that arrive while the click handler runs wait for it to return.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "platform/posix/headless_window.h"
#include "platform/setup_window.h"

namespace kyr {

class HeadlessSetupWindow : public SetupWindow {
 public:
  HeadlessSetupWindow(int input_fd, std::FILE* out, std::FILE* err);

  void set_events(SetupEvents* events) override { events_ = events; }

  void set_title(std::wstring_view title) override;
  void set_heading(std::wstring_view text) override;
  void set_path_label(std::wstring_view text) override;
  void set_path(std::wstring_view path) override;
  std::wstring path() const override { return path_; }
  void set_button_caption(std::wstring_view caption) override;
  void set_button_enabled(bool enabled) override;
  bool button_enabled() const override { return enabled_; }

  void message_box(std::wstring_view title, std::wstring_view text) override;
  void do_events() override;

  void show() override;
  void run() override;
  void end() override { ended_ = true; }

  // SIGINT and SIGTERM close the window: asked at least every 50 ms while the
  // window waits for input.
  void poll_close_request(std::function<bool()> requested) { close_requested_ = std::move(requested); }

 private:
  void read_input(int timeout_ms);
  void deliver_lines();
  void deliver_command(std::string line);
  void print(std::FILE* stream, std::string_view key, std::wstring_view text);

  int input_fd_;
  std::FILE* out_;
  std::FILE* err_;
  SetupEvents* events_ = nullptr;
  std::wstring path_;
  bool enabled_ = true;
  InputLines pending_input_;
  bool ended_ = false;
  std::function<bool()> close_requested_;
};

}  // namespace kyr
