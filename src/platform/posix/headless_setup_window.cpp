/*
 * Shows a setup dialog as text lines and drives it from an input descriptor. Each setter writes a
 * "key: text" line to the output stream and flushes it, and the button's state is printed only
 * when it changes. run() alternates between handing the buffered input lines to deliver_command()
 * and waiting up to 50 ms for more bytes. It stops on "close", on end(), on the close predicate,
 * or once the input has ended and nothing is left in the buffer.
 */
#include "platform/posix/headless_setup_window.h"

#include "platform/text.h"

namespace kyr {
namespace {

constexpr int kMaxWaitMs = 50;

}  // namespace

HeadlessSetupWindow::HeadlessSetupWindow(int input_fd, std::FILE* out, std::FILE* err)
    : input_fd_(input_fd), out_(out), err_(err) {}

void HeadlessSetupWindow::set_title(std::wstring_view title) { print(out_, "title", title); }
void HeadlessSetupWindow::set_heading(std::wstring_view text) { print(out_, "Label3", text); }
void HeadlessSetupWindow::set_path_label(std::wstring_view text) { print(out_, "Label2", text); }

void HeadlessSetupWindow::set_path(std::wstring_view path) {
  path_ = path;
  print(out_, "Text2", path);
}

void HeadlessSetupWindow::set_button_caption(std::wstring_view caption) { print(out_, "Command1", caption); }

void HeadlessSetupWindow::set_button_enabled(bool enabled) {
  // enabled_ starts true, so enabling an enabled button prints nothing, and repeated calls print
  // at most one line.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  const std::string line = enabled ? "Command1 enabled\n" : "Command1 disabled\n";
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
}

void HeadlessSetupWindow::message_box(std::wstring_view title, std::wstring_view text) {
  print(err_, one_line(title), text);
}

// Only reads bytes into the buffer without waiting; the commands stay queued until run() delivers
// them.
void HeadlessSetupWindow::do_events() { read_input(0); }

void HeadlessSetupWindow::show() {}

void HeadlessSetupWindow::run() {
  while (!ended_) {
    if (close_requested_ && close_requested_()) return;
    deliver_lines();
    if (ended_) return;
    if (pending_input_.ended() && pending_input_.empty()) return;  // the end of input closes the window
    // The wait is capped so the close predicate is asked again within about 50 ms even when no
    // input comes.
    read_input(kMaxWaitMs);
  }
}

void HeadlessSetupWindow::read_input(int timeout_ms) { pending_input_.read_from(input_fd_, timeout_ms); }

void HeadlessSetupWindow::deliver_lines() {
  while (!ended_) {
    if (auto line = pending_input_.take_line()) {
      deliver_command(std::move(*line));
    } else if (pending_input_.ended() && !pending_input_.empty()) {
      deliver_command(pending_input_.take_rest());  // a last line without its line feed
    } else {
      return;
    }
  }
}

void HeadlessSetupWindow::deliver_command(std::string line) {
  // Drops the CR of a CR LF line end, so "start\r" still matches.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.starts_with("path ")) {
    // Everything after the five bytes "path " is kept, so "path  /opt" sets " /opt".
    set_path(from_utf8(line.substr(5)));
  } else if (line == "start") {
    // Only run() delivers lines, so a click never lands inside a click.
    if (enabled_ && events_) events_->on_start();
  } else if (line == "close") {
    ended_ = true;
  } else if (!line.empty()) {
    // Empty lines are skipped without a word; any other unknown line is reported on the error
    // stream.
    std::fputs(("ignored input: " + line + "\n").c_str(), err_);
    std::fflush(err_);
  }
}

void HeadlessSetupWindow::print(std::FILE* stream, std::string_view key, std::wstring_view text) {
  const std::string line = std::string(key) + ": " + one_line(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

}  // namespace kyr
