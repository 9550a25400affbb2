// The real window: Qt Widgets.
//
// One fixed-size window laid out in twips (15 twips
// are one pixel at 96 dpi): four push buttons that are hidden by moving them
// out of the client area, the red bold status label, and Timer1. Boxes are
// modal Qt dialogs; do_events() lets Qt process what is pending.
//
// main() must create the QApplication before the first QtWindow and keep it
// alive as long as the window; run() enters its event loop. The constructor
// makes a CJK font the application font when one is installed, so that the
// Chinese captions render.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window.h"

class QWidget;

namespace kyr {

class QtForm;

// True when Qt can open a window here: a platform was chosen explicitly
// (QT_QPA_PLATFORM) or an X11 or Wayland display is set. main() picks the
// headless front end otherwise. Needs no QApplication.
bool qt_display_available();

// Geometry of the form in twips; the widgets get twips / 15 pixels.
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kClientWidthTwips = 3615;
inline constexpr int kClientHeightTwips = 4800;
inline constexpr int kButtonWidthTwips = 2415;
inline constexpr int kButtonHeightTwips = 735;
inline constexpr int kLabelTopTwips = 3960;
inline constexpr int kLabelHeightTwips = 855;
int button_top_twips(Button button);
// Rounds to the nearest pixel.
constexpr int twips_to_pixels(int twips) {
  return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                    : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

class QtWindow : public Window {
 public:
  // Throws std::logic_error when no QApplication exists yet.
  QtWindow();
  ~QtWindow() override;
  QtWindow(const QtWindow&) = delete;
  QtWindow& operator=(const QtWindow&) = delete;

  void set_events(WindowEvents* events) override;

  void set_title(std::wstring_view title) override;
  std::wstring title() const override { return title_; }

  void set_button_caption(Button button, std::wstring_view caption) override;
  void set_button_left(Button button, int left_twips) override;
  int button_left(Button button) const override;

  void set_label_text(std::wstring_view text) override;
  std::wstring label_text() const override { return label_text_; }
  void set_label_visible(bool visible) override;
  bool label_visible() const override { return label_visible_; }

  void set_progress(long done, long total) override;
  void set_timer_interval(int milliseconds) override;
  int timer_interval() const override { return timer_interval_; }

  void message_box(BoxIcon icon, std::wstring_view title, std::wstring_view text) override;
  std::optional<std::wstring> input_box(std::wstring_view prompt, std::wstring_view title,
                                        std::wstring_view default_text) override;

  void do_events() override;
  void show() override;
  // Returns when the window has been closed and on_close() returned.
  int run() override;
  void quit() override;

  // SIGINT and SIGTERM count as closing the window: the predicate is asked
  // every 50 ms while Qt processes events; when it says yes the window closes
  // as if the user had closed it.
  void poll_close_request(std::function<bool()> requested);

  // The top-level widget, for tests and screenshots. Children are named
  // "dl", "ul", "del", "sys" and "Label1".
  QWidget* widget() const;

 private:
  std::unique_ptr<QtForm> form_;
  std::wstring title_ = L"KYR";
  std::wstring label_text_;
  bool label_visible_ = true;
  int lefts_[4] = {kButtonStartLeft, kButtonStartLeft, kButtonStartLeft, kButtonStartLeft};
  int timer_interval_ = 0;
};

}  // namespace kyr
