// The installer's real window: Qt Widgets.
//
// The title line, the path caption beside the path box, and the button below
// them. main() must create the QApplication before the window. A close while
// the click handler runs (the window's close button, SIGINT, SIGTERM) is
// refused: the installation runs to its end, and then the window closes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/setup_window.h"

class QWidget;

namespace kyr {

class QtSetupForm;

class QtSetupWindow : public SetupWindow {
 public:
  QtSetupWindow();
  ~QtSetupWindow() override;
  QtSetupWindow(const QtSetupWindow&) = delete;
  QtSetupWindow& operator=(const QtSetupWindow&) = delete;

  void set_events(SetupEvents* events) override;

  void set_title(std::wstring_view title) override;
  void set_heading(std::wstring_view text) override;
  void set_path_label(std::wstring_view text) override;
  void set_path(std::wstring_view path) override;
  std::wstring path() const override;
  void set_button_caption(std::wstring_view caption) override;
  void set_button_enabled(bool enabled) override;
  bool button_enabled() const override;

  void message_box(std::wstring_view title, std::wstring_view text) override;
  void do_events() override;

  void show() override;
  void run() override;
  void end() override;

  // Asked every 50 ms; true closes the window as the user would.
  void poll_close_request(std::function<bool()> requested);

  // The top-level widget; its children are named "Label3", "Label2", "Text2"
  // and "Command1".
  QWidget* widget() const;

 private:
  std::unique_ptr<QtSetupForm> form_;
};

}  // namespace kyr
