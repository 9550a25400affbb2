#include "shell/frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/files.h"
#include "platform/serial_port.h"
#include "support/fakes.h"

namespace kyr::testing {
namespace {

// Whatever an operation throws, the frame ends the run with an error the
// site can read: msg.txt for a command word, a box otherwise. Nothing is an
// abort.
struct FailureCase {
  std::string name;
  std::function<void()> fail;
  std::wstring text;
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
  EXPECT_EQ(window.boxes[0].title, L"错误讯息");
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
        FailureCase{"OutOfMemory", [] { throw std::bad_alloc(); }, L"记忆体不足!"},
        FailureCase{"AnyException", [] { throw std::logic_error("vector::at"); }, L"vector::at"},
        FailureCase{"NotAnException", [] { throw 42; }, L"程式内部错误!"}),
    [](const auto& p) { return p.param.name; });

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
