// Test doubles for the window and the operating system, and a fixture that
// puts a program together with the terminal model on virtual time.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/window.h"
#include "session/ending.h"
#include "session/state.h"
#include "shell/frame.h"
#include "tests/support/temp_dir.h"
#include "sim/model/memory_port.h"
#include "sim/model/terminal.h"
#include "tests/unit/support/file_size_limit.h"

namespace kyr::testing {

struct Box {
  BoxIcon icon;
  std::wstring title;
  std::wstring text;
};

class FakeWindow : public Window {
 public:
  void set_events(WindowEvents* events) override { events_ = events; }
  void set_title(std::wstring_view t) override { title_ = t; }
  std::wstring title() const override { return title_; }
  void set_button_caption(Button b, std::wstring_view c) override { captions[b] = c; }
  void set_button_left(Button b, int left) override { lefts[b] = left; }
  int button_left(Button b) const override {
    auto it = lefts.find(b);
    return it == lefts.end() ? kButtonStartLeft : it->second;
  }
  void set_label_text(std::wstring_view t) override { label_ = t; }
  std::wstring label_text() const override { return label_; }
  void set_label_visible(bool v) override { label_visible_ = v; }
  bool label_visible() const override { return label_visible_; }
  void set_progress(long done, long total) override { progress.emplace_back(done, total); }
  void set_timer_interval(int ms) override { interval_ = ms; }
  int timer_interval() const override { return interval_; }
  void message_box(BoxIcon icon, std::wstring_view title, std::wstring_view text) override {
    boxes.push_back({icon, std::wstring(title), std::wstring(text)});
  }
  std::optional<std::wstring> input_box(std::wstring_view prompt, std::wstring_view title,
                                        std::wstring_view) override {
    prompts.push_back(std::wstring(title) + L"|" + std::wstring(prompt));
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void do_events() override {
    ++events_processed;
    if (on_do_events) on_do_events();
  }
  void show() override {}
  int run() override { return 0; }
  void quit() override { quit_called = true; }
  // Where the platform delivers the window's events.
  WindowEvents* events() const { return events_; }

  std::map<Button, std::wstring> captions;
  std::map<Button, int> lefts;
  std::vector<Box> boxes;
  std::vector<std::pair<long, long>> progress;
  std::vector<std::wstring> prompts;
  std::deque<std::optional<std::wstring>> answers;
  std::function<void()> on_do_events;
  long events_processed = 0;
  bool quit_called = false;

 private:
  WindowEvents* events_ = nullptr;
  std::wstring title_ = L"Form1";
  std::wstring label_;
  bool label_visible_ = true;
  int interval_ = 0;
};

class FakeSystem : public System {
 public:
  int default_language() const override { return language; }
  std::filesystem::path program_dir() const override { return dir; }
  bool another_instance_running() override { return twin_running; }
  void tell_caller(std::wstring_view line) override { told_caller.emplace_back(line); }

  int language = 2052;
  std::filesystem::path dir;
  bool twin_running = false;
  std::vector<std::wstring> told_caller;
};

class FakeProcesses : public Processes {
 public:
  Handle start(const std::filesystem::path&, const std::filesystem::path&) override { return -1; }
  bool running(Handle) override { return false; }
  void open_folder(const std::filesystem::path&) override {}
};

// Programs that start (unless `exists` is false) and run for `polls_left`
// looks; every start is recorded.
class ScriptedProcesses : public Processes {
 public:
  Handle start(const std::filesystem::path& program, const std::filesystem::path& dir) override {
    started.emplace_back(program, dir);
    if (exists && on_start) on_start();
    return exists ? 7 : -1;
  }
  bool running(Handle) override { return polls_left-- > 0; }
  void open_folder(const std::filesystem::path&) override {}

  bool exists = true;
  int polls_left = 3;
  std::function<void()> on_start;  // what the program does to the site's files
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> started;
};

// A fresh program directory (ini/, data/bak/, data/download/) in the
// system's temporary folder.
class TempDir : public testsupport::TempDir {
 public:
  TempDir() { testsupport::make_program_folders(path()); }
  using testsupport::TempDir::write;
  // Writes a file below the directory; text is written as GBK bytes.
  void write(const std::string& relative, std::wstring_view text) const {
    testsupport::TempDir::write(relative, encode(text, CodePage::gbk));
  }
};

// Everything the program runs on but the serial port, for fixtures that
// bring their own port and State.
class DevicesFixture : public ::testing::Test {
 protected:
  DevicesFixture() { system.dir = dir.path(); }

  // Runs a procedure as the window's events run it (a failure reported by
  // the frame); returns how the program ended, if it did.
  template <typename Procedure>
  std::optional<ExitStatus> run(Procedure procedure) {
    try {
      report_failures(state_for_run(), procedure);
    } catch (const ProgramEnd& ended) {
      return ended.status;
    }
    return std::nullopt;
  }
  virtual State& state_for_run() = 0;

  std::string msg() const { return dir.exists("msg.txt") ? dir.read("msg.txt") : "<none>"; }

  TempDir dir;
  VirtualClock clock;
  FakeWindow window;
  FakeSystem system;
  FakeProcesses processes;
};

// The program on virtual time with the terminal model on one port number.
class ProgramFixture : public DevicesFixture {
 protected:
  explicit ProgramFixture(kyrsim::Options terminal_options = {}, int terminal_port = 2)
      : terminal(terminal_options), port(terminal, clock, terminal_port) {
    state.program_dir = dir.path();
  }

  State& state_for_run() override { return state; }

  kyrsim::Terminal terminal;
  kyrsim::MemoryPort port;
  State state{Devices{window, port, clock, system, processes}};
};

}  // namespace kyr::testing
