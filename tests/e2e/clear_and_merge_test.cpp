// Clearing the terminal through the headless front end, and the READ merge,
// which needs no terminal at all.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/harness.h"

namespace kyr::e2e {
namespace {

using namespace std::chrono_literals;

// One run of the clear test: the flash type given to the simulator, the code typed at the prompt,
// and the lines the terminal must hear after its clock line, where an empty list means the
// clearing must not happen.
struct ClearCase {
  const char* name;
  int flash_type;
  std::string answer;
  std::vector<std::string> lines;  // what the terminal receives after start-up
};

class ClearDataE2E : public ::testing::TestWithParam<ClearCase> {};

// Only the code 740261 shown in the prompt clears the terminal, so the status and completion
// message are awaited only when lines are expected.
TEST_P(ClearDataE2E, SendsTheClearLinesOnlyForTheRightCode) {
  const ClearCase& c = GetParam();
  ProgramDir dir;
  dir.write("ini/sys.ini", "[System]\r\nYEAR=2026\r\n");
  dir.write("ini/file.ini", "[File]\r\nCLTOT=0\r\n");
  // Per the cases, flash type 8 yields the address 700000 in the FXD12 line and type 0 yields
  // 300000.
  Sim sim(dir.path(), {.speed = 115200, .flash_type = c.flash_type});
  auto program = start_program(dir, {.ports = {sim.link()}});
  ASSERT_TRUE(program->wait_for_output("buttons: dl ul del sys", 30s)) << program->out() << program->err();

  program->send("del");
  ASSERT_TRUE(program->wait_for_output("input: 清除资料: 确定清除资料? (确定资料已下载完成再清除) [740261]", 10s))
      << program->out();
  program->send(c.answer);
  if (!c.lines.empty()) {
    ASSERT_TRUE(program->wait_for_output("status: 资料清除中......", 10s)) << program->out();
    ASSERT_TRUE(program->wait_for_error("提示讯息: 清除资料完成!", 10s)) << program->err();
  }
  program->send("close");
  // The close command ends the program with status 2 and CLOSE in msg.txt.
  ASSERT_EQ(program->wait(30s), 2) << program->err();
  EXPECT_EQ(dir.msg(), "CLOSE\r\n");

  const auto all = Sim::lines(sim.stop_and_dump());
  // The start-up ends with the clock line, so everything after it is what the del button sent.
  const auto clock = std::find_if(all.begin(), all.end(),
                                  [](const std::string& l) { return l.ends_with(" RTC HEX ECHO"); });
  ASSERT_NE(clock, all.end());
  EXPECT_EQ(std::vector<std::string>(clock + 1, all.end()), c.lines);
}

// The third argument names each instantiation after its case.
INSTANTIATE_TEST_SUITE_P(
    E2E, ClearDataE2E,
    ::testing::Values(
        ClearCase{"larger_data_area", 8, "740261", {"HEX FXTOT 0 WW+ ! ECHO", "FXD12 700000 WW ! ECHO"}},
        ClearCase{"smaller_data_area", 0, "740261", {"HEX FXTOT 0 WW+ ! ECHO", "FXD12 300000 WW ! ECHO"}},
        ClearCase{"wrong_code_sends_nothing", 8, "740262", {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ReadMergeE2E, MergesTheDownloadsOfOneNameWithoutATerminal) {
  ProgramDir dir;
  dir.write("ini/file.ini", "[File]\r\n1=A#,1,Code\r\n2=AB,1\r\n");
  dir.write("data/download/A#12#20240101_080000.txt", "Code\r\nx1\r\n");
  dir.write("data/download/A#13#20240101_090000.txt", "Code\r\nx2\r\n");
  dir.write("data/download/AB20240101_080000.txt", "other\r\n");
  dir.write("data/A#.txt", "old\r\n");

  // READ1 runs with no ports and no terminal, and must still merge both A# downloads, delete them,
  // and leave the AB file alone.
  auto program = start_program(dir, {.args = {"READ1"}, .ports = {}});
  ASSERT_EQ(program->wait(20s), 0) << program->err();
  EXPECT_EQ(dir.msg(), "OK\r\n");
  // The merged text keeps each file's last line end, and gets one more.
  EXPECT_EQ(dir.read("data/A#.txt"), "Code\r\nx1\r\nx2\r\n\r\n");
  EXPECT_FALSE(dir.exists("data/download/A#12#20240101_080000.txt"));
  EXPECT_FALSE(dir.exists("data/download/A#13#20240101_090000.txt"));
  EXPECT_TRUE(dir.exists("data/download/AB20240101_080000.txt")) << "another output name's file stays";

  // Backups ending in xxx.txt hold the replaced data file and the others the merged text, exactly
  // one of each.
  int merged_backups = 0, old_backups = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "data" / "bak")) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with("xxx.txt")) {
      ++old_backups;
      EXPECT_EQ(dir.read("data/bak/" + name), "old\r\n");
    } else {
      ++merged_backups;
      EXPECT_EQ(dir.read("data/bak/" + name), "Code\r\nx1\r\nx2\r\n\r\n");
    }
  }
  EXPECT_EQ(merged_backups, 1);
  EXPECT_EQ(old_backups, 1);
  // A missing title line means no window was shown.
  EXPECT_EQ(program->out().find("title:"), std::string::npos) << "no window was shown";
}

}  // namespace
}  // namespace kyr::e2e
