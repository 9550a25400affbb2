// The window for machines without a display, and for unattended runs.
//
// What the window would show goes to the output stream, one line each, in
// UTF-8, flushed at once so that a reader on a pipe sees it immediately:
//
//   title: <title>            when the title changes (and once on show())
//   status: <label text>      when the status text changes
//   buttons: dl ul sys        when the set of shown buttons changes, in the
//                             order dl ul del sys ("buttons:" alone for none)
//   input: <title>: <prompt>  when an input box opens
//
// Buttons are moved one at a time; their line waits until the window would
// repaint (the next event round, box or other line), so that showing three
// buttons prints one line, not three. The label's visibility is not printed: while searching it blinks every
// 300 ms, and a line per blink would drown everything else.
//
// A message box is one line "<title>: <text>" on the error stream and counts
// as confirmed at once. Line breaks inside printed texts become " / ".
//
// The input stream drives the window, a line at a time (a trailing CR is
// dropped). While an input box is open the next line is its answer; otherwise
// "dl", "ul", "del", "sys" click that button when it is shown (a hidden button
// cannot be clicked, so the line is ignored), "dblclick" double-clicks the
// background and "close" closes the window. End of input cancels an open input
// box and otherwise changes nothing: the program goes on by itself.
//
// Timer1 runs on the steady clock. Ticks, input lines and the close request
// are delivered from run(), from do_events() (without waiting) and while an
// input box waits for its answer. A tick is never delivered while on_timer()
// is still running: a handler that pumps events does not see itself again.
#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace kyr {

// Bytes read from the window's input, taken a line at a time. Each byte is
// searched for the line feed once, and taken lines leave by moving an offset,
// so that a long line costs time in proportion to its length.
class InputLines {
 public:
  void append(std::string_view bytes);
  bool has_line() const { return line_end_ != std::string::npos; }
  bool empty() const { return start_ == bytes_.size(); }
  // The next complete line, without its line feed.
  std::optional<std::string> take_line();
  // All that is left: a last line without its line feed.
  std::string take_rest();

  // Reads what the descriptor holds, waiting at most timeout_ms for it. Its
  // end, or an error, ends the input: nothing is read after that.
  void read_from(int fd, int timeout_ms);
  bool ended() const { return ended_; }

 private:
  void find_line_end();

  bool ended_ = false;
  std::string bytes_;
  std::size_t start_ = 0;                     // the first byte not yet taken
  std::size_t scanned_ = 0;                   // no line feed in [start_, scanned_)
  std::size_t line_end_ = std::string::npos;  // the first line feed from start_
};

// A text as one printed line, in UTF-8: line breaks (CR LF, CR or LF) become
// " / ", so that one line is one event for whoever reads the output.
std::string one_line(std::wstring_view text);

class HeadlessWindow : public Window {
 public:
  // Reads commands from input_fd; writes the window's lines to out and the
  // message boxes to err. None of them is closed by the window; the streams
  // must outlive it (it prints a waiting buttons line when destroyed).
  HeadlessWindow(int input_fd, std::FILE* out, std::FILE* err);
  ~HeadlessWindow() override;
  HeadlessWindow(const HeadlessWindow&) = delete;
  HeadlessWindow& operator=(const HeadlessWindow&) = delete;

  void set_events(WindowEvents* events) override { events_ = events; }

  void set_title(std::wstring_view title) override;
  std::wstring title() const override { return title_; }

  void set_button_caption(Button button, std::wstring_view caption) override;
  void set_button_left(Button button, int left_twips) override;
  int button_left(Button button) const override;

  void set_label_text(std::wstring_view text) override;
  std::wstring label_text() const override { return label_text_; }
  void set_label_visible(bool visible) override { label_visible_ = visible; }
  bool label_visible() const override { return label_visible_; }

  // The status lines already tell the progress; the bar has no line.
  void set_progress(long, long) override {}
  void set_timer_interval(int milliseconds) override;
  int timer_interval() const override { return timer_interval_; }

  void message_box(BoxIcon icon, std::wstring_view title, std::wstring_view text) override;
  std::optional<std::wstring> input_box(std::wstring_view prompt, std::wstring_view title,
                                        std::wstring_view default_text) override;

  void do_events() override;
  void show() override;
  // Returns once the window has been closed and on_close() returned.
  int run() override;
  void quit() override { closed_ = true; }

  // SIGINT and SIGTERM count as closing the window: the predicate is asked at
  // least every 50 ms while the window waits, and on every do_events(); when
  // it says yes the window closes as if "close" had been read.
  void poll_close_request(std::function<bool()> requested) { close_requested_ = std::move(requested); }

  // Closes the window as the user would: on_close(), then run() returns.
  void close();
  bool closed() const { return closed_; }

  const std::wstring& button_caption(Button button) const;

 private:
  using TimePoint = std::chrono::steady_clock::time_point;

  // One round of the event loop: waits up to max_wait for input, then
  // delivers what arrived, a due tick and a close request.
  void pump(std::chrono::milliseconds max_wait);
  void read_input(std::chrono::milliseconds wait);
  void deliver_lines();
  void deliver_command(const std::string& line);
  void deliver_due_tick();
  void check_close_request();
  std::chrono::milliseconds wait_until_next_event(std::chrono::milliseconds cap) const;

  // Lines to the output stream print the buttons' line first, if it waits.
  void print_line(std::FILE* stream, std::string_view line);
  void write_line(std::FILE* stream, std::string_view line);
  void print_buttons_if_changed();

  int input_fd_;
  std::FILE* out_;
  std::FILE* err_;
  WindowEvents* events_ = nullptr;

  std::wstring title_ = L"KYR";
  bool title_printed_ = false;
  std::wstring label_text_;
  bool label_visible_ = true;
  std::array<std::wstring, 4> captions_;
  std::array<int, 4> lefts_{kButtonStartLeft, kButtonStartLeft, kButtonStartLeft, kButtonStartLeft};
  std::string printed_buttons_ = "buttons:";

  int timer_interval_ = 0;
  TimePoint next_tick_{};
  bool in_timer_ = false;

  // Bytes read but not yet delivered.
  InputLines pending_input_;
  // The answer slot of the innermost open input box, if any.
  std::optional<std::string>* open_answer_ = nullptr;

  std::function<bool()> close_requested_;
  bool closing_ = false;
  bool closed_ = false;
};

}  // namespace kyr
