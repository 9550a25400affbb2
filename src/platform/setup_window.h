// The installer's one window: a title line, a labelled path box and one
// button. Two implementations, as for the program's window: Qt Widgets, and
// the headless front end that reads its commands from a file descriptor.
//
// The click reaches the installer through SetupEvents, from run(). While the
// click handler runs, the window only keeps itself alive (do_events()): a
// second click or a close waits until the handler has returned, so the
// installation always runs to its end.
#pragma once

#include <string>
#include <string_view>

namespace kyr {

class SetupEvents {
 public:
  virtual ~SetupEvents() = default;
  virtual void on_start() = 0;  // Command1_Click
};

class SetupWindow {
 public:
  virtual ~SetupWindow() = default;

  virtual void set_events(SetupEvents* events) = 0;

  virtual void set_title(std::wstring_view title) = 0;
  virtual void set_heading(std::wstring_view text) = 0;     // Label3
  virtual void set_path_label(std::wstring_view text) = 0;  // Label2
  virtual void set_path(std::wstring_view path) = 0;        // Text2
  virtual std::wstring path() const = 0;
  virtual void set_button_caption(std::wstring_view caption) = 0;  // Command1
  virtual void set_button_enabled(bool enabled) = 0;
  virtual bool button_enabled() const = 0;

  // A modal box with an OK button only.
  virtual void message_box(std::wstring_view title, std::wstring_view text) = 0;
  // Processes pending window messages without waiting.
  virtual void do_events() = 0;

  virtual void show() = 0;
  // Runs the event loop until the window is closed or end() is called.
  virtual void run() = 0;
  // The program is done: run() returns.
  virtual void end() = 0;
};

}  // namespace kyr
