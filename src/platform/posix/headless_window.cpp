/*
 * Runs the display-less window as a text protocol. InputLines collects bytes that poll() and
 * read() bring in and hands them out a line at a time. HeadlessWindow prints each visible change
 * as one flushed line. Its event loop, pump(), waits for input or the next timer tick. It then
 * hands each line to an open input box or runs it as a command, fires a due tick and asks the
 * close predicate. The buttons line is deferred until the next line is printed or the next pump
 * round. Nested input boxes take turns through the open_answer_ slot.
 */
#include "platform/posix/headless_window.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/text.h"

namespace kyr {
namespace {

using std::chrono::milliseconds;

// The longest the window waits without looking at the close request.
constexpr milliseconds kMaxWait{50};

// The Button value is used directly as the index into the four-entry caption and position arrays.
std::size_t index_of(Button button) { return static_cast<std::size_t>(button); }

std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // A line of only spaces and tabs trims to empty, and deliver_command() ignores it.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string one_line(std::wstring_view text) {
  std::wstring joined;
  joined.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' || text[i] == L'\n') {
      // CR LF counts as one break, so L"a\r\nb" gives "a / b", while L"a\n\nb" gives "a /  / b".
      if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      joined += L" / ";
    } else {
      joined += text[i];
    }
  }
  return to_utf8(joined);
}

void InputLines::append(std::string_view bytes) {
  bytes_.append(bytes);
  // When a line end is already known it stays the first one; the new bytes are searched once that
  // line is taken.
  if (!has_line()) find_line_end();
}

std::optional<std::string> InputLines::take_line() {
  if (!has_line()) return std::nullopt;
  std::string line = bytes_.substr(start_, line_end_ - start_);
  // Skips the line feed itself.
  start_ = line_end_ + 1;
  line_end_ = std::string::npos;
  // Dropping the taken bytes once they are the larger part moves each byte
  // at most once more.
  if (start_ * 2 >= bytes_.size()) {
    bytes_.erase(0, start_);
    start_ = 0;
  }
  // The rest is searched again from the new start, so a second full line already in the buffer is
  // found at once.
  scanned_ = start_;
  find_line_end();
  return line;
}

void InputLines::read_from(int fd, int timeout_ms) {
  if (ended_) return;
  pollfd request{fd, POLLIN, 0};
  // A time-out or a failed poll, EINTR included, leaves the input open for the next call.
  if (::poll(&request, 1, timeout_ms) <= 0) return;
  // POLLNVAL means the descriptor is not open; that input can never deliver.
  if (request.revents & POLLNVAL) {
    ended_ = true;
    return;
  }
  char buffer[4096];
  const ssize_t count = ::read(fd, buffer, sizeof buffer);
  if (count > 0) {
    append(std::string_view(buffer, static_cast<std::size_t>(count)));
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    ended_ = true;
  }
}

std::string InputLines::take_rest() {
  std::string rest = bytes_.substr(start_);
  *this = InputLines();
  return rest;
}

void InputLines::find_line_end() {
  // The search resumes at scanned_, so bytes already searched are not searched again. With no line
  // feed found, scanned_ moves to the end.
  line_end_ = bytes_.find('\n', scanned_);
  scanned_ = line_end_ == std::string::npos ? bytes_.size() : line_end_;
}

HeadlessWindow::HeadlessWindow(int input_fd, std::FILE* out, std::FILE* err)
    : input_fd_(input_fd), out_(out), err_(err) {}

HeadlessWindow::~HeadlessWindow() { print_buttons_if_changed(); }

void HeadlessWindow::set_title(std::wstring_view title) {
  // Once a title is printed, setting the same one again prints nothing.
  if (title_printed_ && title == title_) return;
  title_ = title;
  title_printed_ = true;
  print_line(out_, "title: " + one_line(title_));
}

void HeadlessWindow::set_button_caption(Button button, std::wstring_view caption) {
  captions_[index_of(button)] = caption;
}

const std::wstring& HeadlessWindow::button_caption(Button button) const {
  return captions_[index_of(button)];
}

void HeadlessWindow::set_button_left(Button button, int left_twips) {
  lefts_[index_of(button)] = left_twips;
}

int HeadlessWindow::button_left(Button button) const { return lefts_[index_of(button)]; }

void HeadlessWindow::set_label_text(std::wstring_view text) {
  // label_text_ starts empty, so an empty text before any other prints no status line.
  if (text == label_text_) return;
  label_text_ = text;
  print_line(out_, "status: " + one_line(label_text_));
}

void HeadlessWindow::set_timer_interval(int milliseconds) {
  // Zero or a negative value stops the timer.
  if (milliseconds <= 0) {
    timer_interval_ = 0;
    return;
  }
  // Setting the interval it already has leaves a running timer alone.
  if (milliseconds == timer_interval_) return;
  timer_interval_ = milliseconds;
  // The first tick falls one interval after the change.
  next_tick_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

void HeadlessWindow::message_box(BoxIcon /*icon*/, std::wstring_view title, std::wstring_view text) {
  print_line(err_, one_line(title) + ": " + one_line(text));
}

std::optional<std::wstring> HeadlessWindow::input_box(std::wstring_view prompt, std::wstring_view title,
                                                      std::wstring_view /*default_text*/) {
  print_line(out_, "input: " + one_line(title) + ": " + one_line(prompt));
  std::optional<std::string> answer;
  // The enclosing box's slot is kept so it can be restored; meanwhile only this box receives
  // lines.
  std::optional<std::string>* const outer = open_answer_;
  open_answer_ = &answer;
  // The window stays alive while the box waits: ticks and a close request
  // are delivered, the input lines go to the box.
  while (!answer && !closed_ && !(pending_input_.ended() && pending_input_.empty())) pump(kMaxWait);
  open_answer_ = outer;
  // Close, or input ended with nothing buffered, cancels the box.
  if (!answer) return std::nullopt;
  return from_utf8(*answer);
}

void HeadlessWindow::do_events() { pump(milliseconds{0}); }

void HeadlessWindow::show() {
  print_buttons_if_changed();
  // Prints the title once even if set_title() was never called, using the initial "KYR".
  if (!title_printed_) {
    title_printed_ = true;
    print_line(out_, "title: " + one_line(title_));
  }
}

int HeadlessWindow::run() {
  while (!closed_) pump(kMaxWait);
  return 0;
}

void HeadlessWindow::close() {
  if (closing_ || closed_) return;
  {
    FlagScope closing(closing_);
    if (events_) events_->on_close();
  }
  // closed_ is set only after on_close() returns, so run() keeps looping while the handler runs,
  // and a second close() during it returns at once.
  closed_ = true;
}

void HeadlessWindow::pump(milliseconds max_wait) {
  // The buttons line goes out before waiting, so a reader sees the buttons as they are while the
  // window waits.
  if (closed_) return;
  print_buttons_if_changed();
  read_input(wait_until_next_event(max_wait));
  deliver_lines();
  deliver_due_tick();
  check_close_request();
}

milliseconds HeadlessWindow::wait_until_next_event(milliseconds cap) const {
  // A buffered line is delivered without waiting. Otherwise a sooner tick shortens the wait: with
  // a 50 ms cap and a tick due in 12.3 ms, the wait is 13 ms. While in_timer_ is set no tick would
  // be delivered, so it is not waited for.
  if (pending_input_.has_line()) return milliseconds{0};
  if (timer_interval_ > 0 && !in_timer_) {
    const auto until_tick =
        std::chrono::ceil<milliseconds>(next_tick_ - std::chrono::steady_clock::now());
    if (until_tick < cap) return until_tick < milliseconds{0} ? milliseconds{0} : until_tick;
  }
  return cap;
}

void HeadlessWindow::read_input(milliseconds wait) {
  const int timeout = static_cast<int>(wait.count());
  if (pending_input_.ended()) {
    // After end of input, poll() with no descriptors just sleeps, keeping the pace of ticks and
    // close checks.
    if (timeout > 0) ::poll(nullptr, 0, timeout);
    return;
  }
  // A time-out, or a signal: the close request is looked at next.
  pending_input_.read_from(input_fd_, timeout);
}

void HeadlessWindow::deliver_lines() {
  while (!closed_) {
    std::string line;
    if (auto next = pending_input_.take_line()) {
      line = std::move(*next);
    } else if (pending_input_.ended() && !pending_input_.empty()) {
      line = pending_input_.take_rest();  // a last line without its line feed
    } else {
      return;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();

    // An open box with no answer yet takes the line untrimmed, and an empty line is a valid
    // answer.
    if (open_answer_ && !*open_answer_) {
      *open_answer_ = std::move(line);
      return;  // the box returns before the lines after its answer are read
    }
    deliver_command(line);
  }
}

void HeadlessWindow::deliver_command(const std::string& line) {
  // Unlike box answers, commands ignore surrounding blanks.
  const std::string_view command = trim_blanks(line);
  if (command.empty()) return;
  if (command == "close") {
    close();
    return;
  }
  if (command == "dblclick") {
    if (events_) events_->on_double_click();
    return;
  }
  for (Button button : kAllButtons) {
    if (command != button_name(button)) continue;
    // Like a button moved out of the client area, a hidden one takes no click.
    if (button_shown(*this, button) && events_) events_->on_click(button);
    return;
  }
  // A button name whose button is hidden already returned above, so only unknown words reach here.
  print_line(err_, "ignored input: " + std::string(command));
}

void HeadlessWindow::deliver_due_tick() {
  if (closed_ || timer_interval_ <= 0 || in_timer_) return;
  const auto now = std::chrono::steady_clock::now();
  // Not yet due; wait_until_next_event() shortens the wait so the tick is not missed by much.
  if (now < next_tick_) return;
  // Counted from this tick, not from the last deadline: a slow handler makes
  // ticks late, never makes them pile up.
  next_tick_ = now + milliseconds(timer_interval_);
  FlagScope ticking(in_timer_);
  if (events_) events_->on_timer();
}

void HeadlessWindow::check_close_request() {
  // No predicate, or a close already under way, means nothing to ask.
  if (closing_ || closed_ || !close_requested_) return;
  if (close_requested_()) close();
}

void HeadlessWindow::print_line(std::FILE* stream, std::string_view line) {
  // Even for the error stream, the deferred buttons line goes first to the output stream, so the
  // events keep their order.
  print_buttons_if_changed();
  write_line(stream, line);
}

void HeadlessWindow::write_line(std::FILE* stream, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

void HeadlessWindow::print_buttons_if_changed() {
  std::string shown = "buttons:";
  for (Button button : kAllButtons) {
    if (button_shown(*this, button)) shown += " " + std::string(button_name(button));
  }
  // With dl and sys shown the line is "buttons: dl sys". The initial value matches "no buttons",
  // so a window that never shows any prints nothing.
  if (shown == printed_buttons_) return;
  printed_buttons_ = shown;
  write_line(out_, shown);
}

}  // namespace kyr
