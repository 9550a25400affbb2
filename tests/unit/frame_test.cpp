#include "shell/frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/files.h"
#include "platform/serial_port.h"
#include "support/fakes.h"
#include "sysupdate/update_lines.h"

namespace kyr::testing {
namespace {

// Whatever an operation throws, the frame ends the run with an error the
// site can read: msg.txt for a command word, a box otherwise. Nothing is an
// abort.
struct FailureCase {
  std::string name;
  std::function<void()> fail;
  std::wstring text;
  std::wstring title = L"错误讯息";
  friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class FrameFailure : public ProgramFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FrameFailure, CommandWordWritesTheErrorLine) {
  state.command_line = L"SYSTEM";
  EXPECT_EQ(run(GetParam().fail), ExitStatus::error);
  EXPECT_EQ(msg(), encode(L"Error: " + GetParam().text + L"\r\n", CodePage::gbk));
}

TEST_P(FrameFailure, InteractiveRunShowsTheErrorBox) {
  EXPECT_EQ(run(GetParam().fail), ExitStatus::no_outcome);
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].title, GetParam().title);
  EXPECT_EQ(window.boxes[0].text, GetParam().text);
  EXPECT_EQ(msg(), "<none>");
}

INSTANTIATE_TEST_SUITE_P(
    Frame, FrameFailure,
    ::testing::Values(
        FailureCase{"File", [] { throw FileError(std::filesystem::temp_directory_path() / "x", "Broken pipe"); },
                    L"x: Broken pipe"},
        FailureCase{"Port", [] { throw PortError("COM3: busy"); }, L"COM3: busy"},
        FailureCase{"LinkLost", [] { throw LinkLost("gone"); }, L"连线意外终止!"},
        // A settings value the system update cannot send, named so the site
        // can mend it.
        FailureCase{"RefusedValue",
                    [] {
                      throw sysupdate::RefusedValue{L"sys.ini", L"[Message] 1", L"a\nb",
                                                    sysupdate::RefusedValue::Problem::line_feed};
                    },
                    L"ini/sys.ini [Message] 1=a<0A>b: 含有字元 0A, 无法传送", L"error"},
        FailureCase{"OutOfMemory", [] { throw std::bad_alloc(); }, L"记忆体不足!"},
        FailureCase{"AnyException", [] { throw std::logic_error("vector::at"); }, L"vector::at"},
        FailureCase{"NotAnException", [] { throw 42; }, L"程式内部错误!"}),
    [](const auto& p) { return p.param.name; });

// What an operation returns is the frame's to show a person: the box, then
// the buttons back, then the folder, then what the operation does last. A
// command word's run shows none of it and ends with "OK".
class FrameOutcome : public ProgramFixture {
 protected:
  FrameOutcome() { state.form.link_up = true; }

  // Opening a folder records what the window showed by then.
  struct Opened {
    std::filesystem::path folder;
    std::size_t boxes;
    bool buttons_shown;
  };
  class FolderOpener : public FakeProcesses {
   public:
    explicit FolderOpener(const FakeWindow& window) : window_(window) {}
    void open_folder(const std::filesystem::path& folder) override {
      opened.push_back({folder, window_.boxes.size(), button_shown(window_, Button::dl)});
    }
    std::vector<Opened> opened;

   private:
    const FakeWindow& window_;
  };

  State& state_for_run() override { return with_opener; }

  static Outcome done(State& state, const RunContext& run) {
    state.io.system.tell_caller(run.unattended ? L"unattended" : L"attended");
    return {.title = L"title",
            .text = L"done",
            .buttons_back = true,
            .folder = state.program_dir / "data",
            .afterwards = [](State& after) { after.io.system.tell_caller(L"afterwards"); }};
  }
  static constexpr Operation kDone{.button = Button::ul, .command_word = L"UPLOAD", .run = done};

  FolderOpener opener{window};
  State with_opener = [this] {
    State made{Devices{window, port, clock, system, opener}};
    made.program_dir = dir.path();
    made.form.link_up = true;
    return made;
  }();
};

TEST_F(FrameOutcome, InteractiveRunShowsItInOrder) {
  EXPECT_EQ(run([&] { run_operation(with_opener, kDone, Start::button); }), std::nullopt);
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].icon, BoxIcon::information);
  EXPECT_EQ(window.boxes[0].title, L"title");
  EXPECT_EQ(window.boxes[0].text, L"done");
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened[0].folder, dir.path() / "data");
  EXPECT_EQ(opener.opened[0].boxes, 1u) << "the folder opens after the box";
  EXPECT_TRUE(opener.opened[0].buttons_shown) << "and after the buttons are back";
  EXPECT_EQ(system.told_caller, (std::vector<std::wstring>{L"attended", L"afterwards"}));
  EXPECT_FALSE(with_opener.form.busy);
  EXPECT_EQ(msg(), "<none>");
}

TEST_F(FrameOutcome, CommandWordShowsNothingAndEndsWithOk) {
  with_opener.command_line = L"UPLOAD";
  EXPECT_EQ(run([&] { run_operation(with_opener, kDone, Start::command_word); }), ExitStatus::ok);
  EXPECT_EQ(msg(), "OK\r\n");
  EXPECT_TRUE(window.boxes.empty());
  EXPECT_TRUE(opener.opened.empty());
  EXPECT_FALSE(button_shown(window, Button::dl));
  EXPECT_EQ(system.told_caller, std::vector<std::wstring>{L"unattended"});
}

// An outcome without a box or the buttons (a cancelled question) shows
// nothing at all.
TEST_F(FrameOutcome, EmptyOutcomeShowsNothing) {
  constexpr Operation kCancelled{.button = Button::sys, .run = [](State&, const RunContext&) { return Outcome{}; },
                                 .keeps_buttons = true};
  EXPECT_EQ(run([&] { run_operation(with_opener, kCancelled, Start::button); }), std::nullopt);
  EXPECT_TRUE(window.boxes.empty());
  EXPECT_TRUE(opener.opened.empty());
  EXPECT_FALSE(button_shown(window, Button::sys));
}

// An ending is no failure: it passes through as it is.
TEST(Frame, ProgramEndPassesThrough) {
  FakeWindow window;
  VirtualClock clock;
  FakeSystem system;
  FakeProcesses processes;
  kyrsim::Terminal terminal;
  kyrsim::MemoryPort port(terminal, clock, 2);
  State state{Devices{window, port, clock, system, processes}};
  try {
    report_failures(state, [] { throw ProgramEnd{ExitStatus::close}; });
    FAIL() << "no ending";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, ExitStatus::close);
  }
  EXPECT_TRUE(window.boxes.empty());
}

}  // namespace
}  // namespace kyr::testing
