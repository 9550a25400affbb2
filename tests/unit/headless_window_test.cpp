/*
 * Tests the POSIX headless window, which prints what the window shows as lines on an output
 * stream, writes message boxes to an error stream, and reads clicks, double-clicks, close requests
 * and input-box answers as text lines from a file descriptor. CapturedStream keeps both output
 * streams in memory, InputPipe feeds typed text in through a pipe, and HeadlessDriver joins them
 * to play the shared window-contract suite. HeadlessWindowTest then checks what only this window
 * does, with RecordingEvents logging each delivered event. Typed lines become events only in a
 * round of do_events, run or input_box, so tests type first and then run a round.
 */
#include "platform/posix/headless_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "tests/support/recording_events.h"
#include "tests/support/window_contract.h"

namespace kyr {
namespace {

using namespace std::chrono_literals;

// A memory stream that the window writes to like a file.
class CapturedStream {
 public:
  // open_memstream keeps buffer_ and size_ current only at each fflush and at fclose, so the
  // stream is closed before the buffer is freed.
  CapturedStream() : file_(open_memstream(&buffer_, &size_)) {}
  ~CapturedStream() {
    std::fclose(file_);
    std::free(buffer_);
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;
  std::FILE* file() const { return file_; }
  std::vector<std::string> lines() {
    // Without the flush, buffer_ and size_ would miss the latest writes.
    std::fflush(file_);
    std::vector<std::string> result;
    std::string text(buffer_, size_);
    // Splits at each LF: "a\nb\n" gives "a" and "b" with no empty last entry, "a\nb" still yields
    // "b", and empty text yields no lines.
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find('\n', start);
      // When no LF is found, end is npos and substr takes the rest of the text.
      result.push_back(text.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return result;
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// The window's input: what the test types goes in at one end.
class InputPipe {
 public:
  InputPipe() {
    // A constructor cannot return an error, and the tests cannot run without the pipe.
    if (::pipe(fds_) != 0) std::abort();
  }
  ~InputPipe() {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  InputPipe(const InputPipe&) = delete;
  InputPipe& operator=(const InputPipe&) = delete;

  int read_end() const { return fds_[0]; }
  void write(const std::string& text) {
    // A blocking write waits while the pipe is full, so text larger than the pipe needs the window
    // reading on another thread.
    ASSERT_EQ(::write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void close_write_end() {
    ::close(fds_[1]);
    // Closing the write end is what the window reads as end of input; the -1 keeps the destructor
    // from closing it twice.
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// The headless window with its input and output streams, played as a user
// would: lines typed into its input.
class HeadlessDriver {
 public:
  HeadlessWindow& window() { return window_; }
  CapturedStream& out() { return out_; }
  CapturedStream& err() { return err_; }

  void type(const std::string& text) { input_.write(text); }
  void end_input() { input_.close_write_end(); }

  // The predicate is kept so that run() can restore it after installing its own.
  void poll_close_request(std::function<bool()> requested) {
    requested_ = std::move(requested);
    window_.poll_close_request(requested_);
  }
  // A typed line is in the pipe already: one round of events delivers it.
  void click(Button button) { type_and_deliver(std::string(button_name(button))); }
  void double_click_background() { type_and_deliver("dblclick"); }
  void close_by_user() { type_and_deliver("close"); }
  // A missing answer ends the input, which cancels this input box and every later one.
  void answer_next_input_box(const std::optional<std::wstring>& answer) {
    if (answer) {
      type(to_utf8(*answer) + "\n");
    } else {
      end_input();
    }
  }
  // The safety net closes the window after a few seconds, so that a fault
  // fails the test instead of hanging it.
  int run() {
    // The predicate below wraps the caller's own: it also closes the window once ten seconds have
    // passed, and records that it gave up.
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    bool gave_up = false;
    window_.poll_close_request([&] {
      gave_up = std::chrono::steady_clock::now() > give_up;
      return gave_up || (requested_ && requested_());
    });
    const int status = window_.run();
    // Puts back the caller's predicate, so polling after run() no longer carries the deadline.
    window_.poll_close_request(requested_);
    EXPECT_FALSE(gave_up) << "the window did not reach the expected state";
    return status;
  }

 private:
  void type_and_deliver(const std::string& line) {
    type(line + "\n");
    window_.do_events();
  }

  // Declared before the window, which writes to the streams until it goes.
  InputPipe input_;
  CapturedStream out_;
  CapturedStream err_;
  HeadlessWindow window_{input_.read_end(), out_.file(), err_.file()};
  std::function<bool()> requested_;
};

}  // namespace

namespace window_contract {
// Runs the shared window-contract tests with HeadlessDriver playing the user.
INSTANTIATE_TYPED_TEST_SUITE_P(Headless, WindowContract, HeadlessDriver);
}  // namespace window_contract

namespace {

// What only the headless window does: its lines, and the commands it reads.
class HeadlessWindowTest : public ::testing::Test {
 protected:
  HeadlessWindowTest() { window_->set_events(&events_); }

  void type(const std::string& text) { driver_.type(text); }
  void end_input() { driver_.end_input(); }
  // A button counts as shown by its left position alone.
  void show_buttons(std::initializer_list<Button> buttons) {
    for (Button button : buttons) window_->set_button_left(button, kButtonShownLeft);
  }
  // Runs the window until `done` says so.
  void run_until(const std::function<bool()>& done) {
    driver_.poll_close_request(done);
    driver_.run();
  }

  RecordingEvents events_;
  HeadlessDriver driver_;
  HeadlessWindow* const window_ = &driver_.window();
  CapturedStream& out_ = driver_.out();
  CapturedStream& err_ = driver_.err();
};

// A repeated title or label text prints nothing, and neither does blinking. CR LF and LF inside a
// label both become " / ", and an empty label still prints its "status: " line.
TEST_F(HeadlessWindowTest, PrintsWhatTheWindowShowsWhenItChanges) {
  window_->set_title(L"KYR");
  window_->set_title(L"KYR");
  window_->set_label_text(L"设备搜寻中......");
  // Blinking while searching prints nothing.
  for (int i = 0; i < 4; ++i) window_->set_label_visible(i % 2 == 0);
  window_->set_label_text(L"设备搜寻中......");
  window_->set_title(L"com: 3   set: 115200,n,8,1");
  window_->set_label_text(L"第一行\r\n第二行\n第三行");
  window_->set_label_text(L"");

  EXPECT_EQ(out_.lines(), (std::vector<std::string>{
                              "title: KYR",
                              "status: 设备搜寻中......",
                              "title: com: 3   set: 115200,n,8,1",
                              "status: 第一行 / 第二行 / 第三行",
                              "status: ",
                          }));
  EXPECT_TRUE(err_.lines().empty());
}

TEST_F(HeadlessWindowTest, ShowPrintsTheInitialTitleOnce) {
  window_->show();
  window_->show();
  window_->set_title(L"KYR");
  EXPECT_EQ(out_.lines(), std::vector<std::string>{"title: KYR"});
  EXPECT_EQ(window_->title(), L"KYR");
}

// Button moves collect until the next round and then print as one line in the fixed order dl ul
// del sys, whatever the order they were set in. kButtonStartLeft counts as hidden, and a button
// shown and hidden again before the round prints nothing.
TEST_F(HeadlessWindowTest, ButtonsPrintOneLinePerDisplayedSet) {
  // Moving three buttons one after the other is one change of what is shown.
  show_buttons({Button::ul, Button::dl, Button::sys});
  window_->do_events();
  window_->set_button_left(Button::del, kButtonShownLeft);
  window_->set_label_text(L"清除资料");  // another line prints the waiting one first
  window_->do_events();
  for (Button button : kAllButtons) window_->set_button_left(button, kButtonHiddenLeft);
  window_->do_events();
  window_->set_button_left(Button::sys, kButtonStartLeft);  // still hidden
  window_->do_events();
  // Shown and hidden again between two rounds: nothing changed on screen.
  window_->set_button_left(Button::ul, kButtonShownLeft);
  window_->set_button_left(Button::ul, kButtonHiddenLeft);
  window_->do_events();

  EXPECT_EQ(out_.lines(), (std::vector<std::string>{
                              "buttons: dl ul sys",
                              "buttons: dl ul del sys",
                              "status: 清除资料",
                              "buttons:",
                          }));
  EXPECT_EQ(window_->button_left(Button::sys), kButtonStartLeft);
}

// Each box is one "title: text" line on the error stream, with line breaks joined by " / ".
TEST_F(HeadlessWindowTest, MessageBoxIsOneLineOnTheErrorStream) {
  window_->message_box(BoxIcon::critical, L"错误讯息", L"Error: 找不到设备\r\n请检查连接线");
  window_->message_box(BoxIcon::information, L"提示讯息", L"OK");
  EXPECT_EQ(err_.lines(), (std::vector<std::string>{"错误讯息: Error: 找不到设备 / 请检查连接线",
                                                    "提示讯息: OK"}));
  EXPECT_TRUE(out_.lines().empty());
}

// The answer is the next line, with its CR dropped; the line after it stays buffered until a later
// round delivers it as a command. With an empty title, the echo reads "input: : " followed by the
// prompt.
TEST_F(HeadlessWindowTest, InputBoxTakesTheNextLineAndCommandsFollowIt) {
  type("482915736\r\ndblclick\n");
  EXPECT_EQ(window_->input_box(L"Serial number: ", L"", L""), std::optional<std::wstring>(L"482915736"));
  EXPECT_TRUE(events_.log.empty()) << "the line after the answer waits for the next round";
  window_->do_events();
  EXPECT_EQ(events_.log, std::vector<std::string>{"dblclick"});
  EXPECT_EQ(out_.lines(), std::vector<std::string>{"input: : Serial number: "});
}

TEST_F(HeadlessWindowTest, InputBoxAnswerKeepsBlanksAndChineseText) {
  // Blanks around the answer are kept, unlike blanks around a command.
  type(" 上传 \n");
  EXPECT_EQ(window_->input_box(L"代码", L"提示讯息", L"x"), std::optional<std::wstring>(L" 上传 "));
  EXPECT_EQ(out_.lines(), std::vector<std::string>{"input: 提示讯息: 代码"});
}

// A last line without an LF still answers; after end of input, every input box returns no answer.
TEST_F(HeadlessWindowTest, EndOfInputCancelsInputBoxes) {
  type("last line without a line feed");
  end_input();
  EXPECT_EQ(window_->input_box(L"p", L"t", L""), std::optional<std::wstring>(L"last line without a line feed"));
  EXPECT_EQ(window_->input_box(L"p", L"t", L""), std::nullopt);
  EXPECT_EQ(window_->input_box(L"p", L"t", L""), std::nullopt);
}

// Commands are trimmed of blanks and CR, and match only in lower case. A hidden button's name and
// an empty line are dropped silently, while an unknown line is reported on the error stream.
TEST_F(HeadlessWindowTest, LinesClickShownButtonsOnly) {
  struct Case {
    std::string line;
    std::vector<std::string> log;
  };
  // dl, ul and sys are shown, so del stands for a hidden button.
  const std::vector<Case> cases = {
      {"dl", {"click dl"}},       {"ul", {"click ul"}},   {"sys", {"click sys"}},
      {"del", {}},                {"  dl \r", {"click dl"}}, {"dblclick", {"dblclick"}},
      {"", {}},                   {"DL", {}},             {"unknown", {}},
  };
  show_buttons({Button::dl, Button::ul, Button::sys});
  for (const Case& c : cases) {
    events_.log.clear();
    type(c.line + "\n");
    window_->do_events();  // the line is in the pipe already: one round delivers it
    EXPECT_EQ(events_.log, c.log) << "line \"" << c.line << "\"";
  }
  EXPECT_EQ(err_.lines(), (std::vector<std::string>{"ignored input: DL", "ignored input: unknown"}));
}

// Lines far longer than one read, cut into pieces anywhere (a CR LF too),
// come out whole and in order, whatever the size of the pieces.
TEST_F(HeadlessWindowTest, LongLinesArriveWholeFromManyPieces) {
  const std::string blanks(60000, ' ');
  const std::string stream = "dl\n" + blanks + "ul\r\n\nfirst\r\n" + blanks + "second" + blanks +
                             "\ndblclick\n" + std::string(9000, 'x') + "\nsys";
  show_buttons({Button::dl, Button::ul, Button::sys});
  // Each round reads at most one read's worth, so pieces of 7, 997 and 4096 bytes cut the lines at
  // different places, CR LF pairs included.
  for (std::size_t piece : {7u, 997u, 4096u}) {
    SCOPED_TRACE(piece);
    events_.log.clear();
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      type(stream.substr(at, piece));
      window_->do_events();  // one round reads one piece: it is no longer than one read
    }
    // The stream ends with "sys" and no LF, which only this LF completes.
    type("\n");
    window_->do_events();
    EXPECT_EQ(events_.log, (std::vector<std::string>{"click dl", "click ul", "dblclick", "click sys"}));
  }
  // "first", "second" and the 9000 x's are unknown commands and are reported whole; the empty line
  // is not. The same three lines come once for each piece size.
  const std::vector<std::string> ignored = {"ignored input: first", "ignored input: second",
                                            "ignored input: " + std::string(9000, 'x')};
  std::vector<std::string> expected;
  for (int round = 0; round < 3; ++round) expected.insert(expected.end(), ignored.begin(), ignored.end());
  EXPECT_EQ(err_.lines(), expected);
}

TEST_F(HeadlessWindowTest, InputBoxTakesAnAnswerLongerThanThePipeHolds) {
  std::string answer;
  // Each "中" is three bytes in UTF-8, so the answer is about 300000 bytes, more than the pipe
  // holds at once.
  for (int i = 0; i < 100000; ++i) answer += "中";
  std::thread writer([&] { type(answer + "\r\ndl\n"); });
  const auto got = window_->input_box(L"p", L"t", L"");
  writer.join();
  EXPECT_EQ(got, std::optional<std::wstring>(std::wstring(100000, L'中')));
}

TEST_F(HeadlessWindowTest, CloseLineClosesAndEndsRun) {
  type("close\ndl\n");
  show_buttons({Button::dl});
  // The close line ends run() by itself; the predicate never asks for it, and the dl after it is
  // never delivered.
  run_until([] { return false; });
  EXPECT_EQ(events_.log, std::vector<std::string>{"close"});
  EXPECT_TRUE(window_->closed());
}

TEST_F(HeadlessWindowTest, CommandsReadDuringAnOperationAreDeliveredThen) {
  show_buttons({Button::dl, Button::ul, Button::sys});
  // Inside the click, the buttons are hidden, so the typed ul is dropped, while dblclick and close
  // still arrive through the nested rounds.
  events_.on_click_hook = [&](Button) {
    // What an operation does: hide the buttons, then keep the window alive.
    for (Button button : kAllButtons) window_->set_button_left(button, kButtonHiddenLeft);
    type("ul\ndblclick\nclose\n");
    for (int round = 0; round < 1000 && !window_->closed(); ++round) window_->do_events();
  };
  type("dl\n");
  run_until([] { return false; });
  EXPECT_EQ(events_.log, (std::vector<std::string>{"click dl", "dblclick", "close"}));
}

TEST_F(HeadlessWindowTest, RunDeliversTimerTicksAndEndOfInputChangesNothing) {
  // End of input closes nothing: timer ticks go on until the predicate asks for close, which is
  // then the last event logged.
  end_input();
  window_->set_timer_interval(5);
  run_until([&] { return events_.count("timer") >= 3; });
  EXPECT_GE(events_.count("timer"), 3);
  EXPECT_EQ(events_.log.back(), "close");
}

TEST_F(HeadlessWindowTest, CloseRequestClosesAnOpenInputBox) {
  bool requested = false;
  window_->poll_close_request([&] { return requested; });
  // The first tick during the input box raises the close request, which cancels the box and closes
  // the window with a single close event.
  events_.on_timer_hook = [&] { requested = true; };
  window_->set_timer_interval(1);
  EXPECT_EQ(window_->input_box(L"Serial number: ", L"", L""), std::nullopt);
  EXPECT_EQ(events_.count("close"), 1);
  EXPECT_TRUE(window_->closed());
  // A closed window delivers nothing more.
  type("dblclick\n");
  window_->do_events();
  EXPECT_EQ(events_.count("dblclick"), 0);
}

}  // namespace
}  // namespace kyr
