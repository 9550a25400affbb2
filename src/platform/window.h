// The program's one window, as the shell sees it.
//
// Two implementations: the real Qt Widgets window, and the headless front end
// for machines without a display. The shell cannot tell them apart. Geometry is
// in twips (1/1440 inch; 15 twips are one pixel at 96 dpi).
//
// Events reach the shell through WindowEvents; they are delivered from run()
// and from do_events(), which is how waits keep the window alive. A handler
// may itself call do_events().
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kyr {

enum class Button { dl, ul, del, sys };
inline constexpr Button kAllButtons[] = {Button::dl, Button::ul, Button::del, Button::sys};

// Button positions: shown at left 600, hidden at -10000 (-100000 at start).
inline constexpr int kButtonShownLeft = 600;
inline constexpr int kButtonHiddenLeft = -10000;
inline constexpr int kButtonStartLeft = -100000;

// The control's name: "dl", "ul", "del", "sys".
constexpr std::string_view button_name(Button button) {
  constexpr std::string_view names[] = {"dl", "ul", "del", "sys"};
  return names[static_cast<int>(button)];
}

enum class BoxIcon { critical, information };

// Sets a flag for the lifetime of a scope, also when a handler throws; the
// front ends use it to keep an event from being delivered inside itself.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void on_timer() = 0;               // Timer1_Timer
  virtual void on_click(Button button) = 0;  // dl_Click, ...
  virtual void on_double_click() = 0;        // Form_DblClick
  virtual void on_close() = 0;               // Form_Unload
};

class Window {
 public:
  virtual ~Window() = default;

  virtual void set_events(WindowEvents* events) = 0;

  virtual void set_title(std::wstring_view title) = 0;
  virtual std::wstring title() const = 0;

  virtual void set_button_caption(Button button, std::wstring_view caption) = 0;
  virtual void set_button_left(Button button, int left_twips) = 0;
  virtual int button_left(Button button) const = 0;

  virtual void set_label_text(std::wstring_view text) = 0;
  virtual std::wstring label_text() const = 0;
  virtual void set_label_visible(bool visible) = 0;
  virtual bool label_visible() const = 0;

  // Progress of long work beside the status text: done of total; a total of
  // 0 hides it, a negative one shows work going on towards an end not known
  // yet (a busy bar).
  virtual void set_progress(long done, long total) = 0;

  // Timer1: interval in milliseconds; 0 stops it.
  virtual void set_timer_interval(int milliseconds) = 0;
  virtual int timer_interval() const = 0;

  // Modal boxes. The input box returns nullopt when cancelled.
  virtual void message_box(BoxIcon icon, std::wstring_view title, std::wstring_view text) = 0;
  virtual std::optional<std::wstring> input_box(std::wstring_view prompt, std::wstring_view title,
                                                std::wstring_view default_text) = 0;

  // Processes pending window messages (and so delivers due events).
  virtual void do_events() = 0;

  // Shows the window and runs its event loop until the program ends.
  virtual void show() = 0;
  virtual int run() = 0;
  // The program is ending: open boxes close, no event is delivered any more,
  // and run() returns as soon as control is back in its loop. on_close()
  // does not run.
  virtual void quit() = 0;
};

inline bool button_shown(const Window& window, Button button) {
  return window.button_left(button) == kButtonShownLeft;
}

}  // namespace kyr
