// The program against kyrsim: finding the terminal, start-up, and the ways a
// run can end before any operation.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "support/harness.h"

namespace kyr::e2e {
namespace {

using namespace std::chrono_literals;

// msg.txt is written in the code page (GBK here); the headless front end
// prints UTF-8.
const std::string kPcClockWrong = "\xEB\x8A\xC4\x58\x95\x72\xE9\x67\xE5\x65\xD5\x60!";
const std::string kLinkLost = "\xC1\xAC\xCF\xDF\xD2\xE2\xCD\xE2\xD6\xD5\xD6\xB9!";  // 连线意外终止!

class StartupE2E : public ::testing::Test {
 protected:
  StartupE2E() { dir.write("ini/sys.ini", "[System]\r\nYEAR=2026\r\n"); }
  ProgramDir dir;
};

TEST_F(StartupE2E, FindsTheTerminalOnThe2ndPortAt19200AndEndsAnUnknownWordWithOk) {
  Sim sim(dir.path(), {.speed = 19200, .id = 4660, .flash_type = 8});
  auto program = start_program(dir, {.args = {"HELLO"}, .ports = {"/dev/kyr-no-such-port", sim.link()}});
  const auto status = program->wait(60s);
  ASSERT_TRUE(status) << program->out() << program->err();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(dir.msg(), "OK\r\n");
  // Found in the second pass (19200), and with a command word the title stays.
  EXPECT_NE(program->out().find("title: com: 2   set: 19200,n,8,1"), std::string::npos) << program->out();
  EXPECT_NE(program->out().find("buttons: dl ul sys"), std::string::npos) << program->out();

  const std::string dump = sim.stop_and_dump();
  const auto lines = Sim::lines(dump);
  ASSERT_GE(lines.size(), 7u) << dump;
  EXPECT_EQ(lines[0], "ECHO");
  EXPECT_EQ(lines[1], "ECHO");
  EXPECT_EQ(lines[2], "U0115200");
  EXPECT_EQ(lines[3], "THOME 9 TBMP TMSGCLS TLINK ECHO");
  EXPECT_EQ(lines[4], "1 'E ! DECIMAL ID . HEX D TX! 'E0");
  EXPECT_EQ(lines[5], "1 'E ! DECIMAL FLASHID . 'E0 HEX D TX!");
  EXPECT_TRUE(lines[6].starts_with("DECIMAL 20")) << lines[6];
  EXPECT_TRUE(lines[6].ends_with(" RTC HEX ECHO")) << lines[6];
  EXPECT_EQ(Sim::value(dump, "speed"), "115200");
}

TEST_F(StartupE2E, SecondInstanceIsRefusedAndLeavesTheFirstOnesOutcomeAlone) {
  auto first = start_program(dir, {.ports = {}});
  ASSERT_TRUE(first->wait_for_output("title: KYR", 10s)) << first->out() << first->err();
  dir.write("msg.txt", "first\r\n");

  auto second = start_program(dir, {.args = {"HELLO"}, .ports = {}});
  const auto status = second->wait(10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 3);
  EXPECT_NE(second->err().find("重复执行!"), std::string::npos)
      << "the second-instance box";
  EXPECT_EQ(dir.msg(), "first\r\n");

  first->send("close");
  ASSERT_EQ(first->wait(10s), 2);
  EXPECT_EQ(dir.msg(), "CLOSE\r\n");
}

TEST_F(StartupE2E, PcClockIn2011EndsACommandRunWithTheClockError) {
  auto program = start_program(dir, {.args = {"UPLOAD"}, .ports = {}, .fake_time = "2011-05-01 08:00:00"});
  ASSERT_EQ(program->wait(20s), 1) << program->err();
  EXPECT_EQ(dir.msg(), "Error: " + kPcClockWrong + "\r\n");
}

TEST_F(StartupE2E, SigtermWhileSearchingWritesClose) {
  auto program = start_program(dir, {.args = {"DOWNLOAD"}, .ports = {"/dev/kyr-no-such-port"}});
  ASSERT_TRUE(program->wait_for_output("title: KYR", 10s)) << program->err();
  std::this_thread::sleep_for(200ms);
  program->signal(SIGTERM);
  ASSERT_EQ(program->wait(10s), 2);
  EXPECT_EQ(dir.msg(), "CLOSE\r\n");
}

// An unattended caller must not hang on a box nobody confirms: a lost
// acknowledgement ends a command word's run with the outcome line.
TEST_F(StartupE2E, TerminalSilentAfterTheSpeedChangeEndsWithTheLostLink) {
  // The two probes and U0115200 are answered; nothing after.
  Sim sim(dir.path(), {.speed = 115200, .silent_after = 3});
  auto program = start_program(dir, {.args = {"DOWNLOAD"}, .ports = {sim.link()}});
  const auto status = program->wait(60s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(dir.msg(), "Error: " + kLinkLost + "\r\n");
  EXPECT_EQ(program->err(), "") << "no box for an unattended run";
}

TEST_F(StartupE2E, InteractiveRunShowsTheLostLinkBoxWithoutOutcome) {
  Sim sim(dir.path(), {.speed = 115200, .silent_after = 3});
  auto program = start_program(dir, {.ports = {sim.link()}});
  const auto status = program->wait(60s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 3);
  EXPECT_EQ(dir.msg(), "<none>");
  EXPECT_NE(program->err().find("连线意外终止!"), std::string::npos)
      << "the lost-link box: " << program->err();
}

// msg.txt is the whole outcome or absent: a link planted at its name is
// replaced, never followed; a name that cannot hold it ends with status 3
// and the reason on standard error.
TEST_F(StartupE2E, MsgTxtIsNeverWrittenThroughALinkNorMistaken) {
  const std::filesystem::path victim = dir.path() / "ini" / "victim.txt";
  dir.write("ini/victim.txt", "keep");
  std::filesystem::create_symlink(victim, dir.path() / "msg.txt");
  auto program = start_program(dir, {.args = {"READ1"}, .ports = {}});
  ASSERT_EQ(program->wait(10s), 0) << program->err();
  EXPECT_EQ(dir.read("ini/victim.txt"), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "msg.txt"));
  EXPECT_EQ(dir.msg(), "OK\r\n");

  std::filesystem::remove(dir.path() / "msg.txt");
  std::filesystem::create_directory(dir.path() / "msg.txt");
  program = start_program(dir, {.args = {"READ1"}, .ports = {}});
  ASSERT_EQ(program->wait(10s), 3);
  EXPECT_NE(program->err().find("msg.txt: Is a directory"), std::string::npos) << program->err();
}

}  // namespace
}  // namespace kyr::e2e
