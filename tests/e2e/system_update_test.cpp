// The system update against kyrsim: every line the terminal receives,
// compared with the lines a site's configuration must give, and what the
// terminal stores of them; the code question; the older build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "support/harness.h"

namespace kyr::e2e {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

constexpr double kTerminalId = 12345;  // ip.ini has a section for it

// A shop's configuration: sys.ini with every slot and Chinese messages,
// ip.ini with the terminal's section and [Default], user.txt, a MENU, a
// LOGIN and an INPUT form with a lookup display and a Forth appendix.
std::filesystem::path configuration() { return source_dir() / "tests/e2e/data/system"; }

Lines file_lines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  Lines lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the terminal received after start-up (which ends by setting its clock).
Lines after_start_up(const Lines& received) {
  const auto clock = std::ranges::find_if(received, [](const std::string& l) { return l.ends_with(" RTC HEX ECHO"); });
  return clock == received.end() ? Lines{} : Lines(clock + 1, received.end());
}

class SystemUpdateE2E : public ::testing::Test {
 protected:
  SystemUpdateE2E() {
    for (const auto& entry : std::filesystem::directory_iterator(configuration() / "ini"))
      std::filesystem::copy_file(entry.path(), dir.path() / "ini" / entry.path().filename());
  }

  // The update as a command word; what the terminal received.
  Lines run_update(const std::string& executable) {
    Sim sim(dir.path(), {.speed = 115200, .id = kTerminalId, .flash_type = 8});
    auto program = start_program(dir, {.executable = executable, .args = {"SYSTEM"}, .ports = {sim.link()}});
    const auto status = program->wait(60s);
    EXPECT_EQ(status, 0) << program->out() << program->err();
    EXPECT_EQ(dir.msg(), "OK\r\n");
    return Sim::lines(sim.stop_and_dump());
  }

  ProgramDir dir;
};

TEST_F(SystemUpdateE2E, SendsEveryLineOfTheConfigurationInOrder) {
  Sim sim(dir.path(), {.speed = 115200, .id = kTerminalId, .flash_type = 8});
  auto program = start_program(dir, {.args = {"SYSTEM"}, .ports = {sim.link()}});
  ASSERT_EQ(program->wait(60s), 0) << program->out() << program->err();
  EXPECT_EQ(dir.msg(), "OK\r\n");
  const std::string dump = sim.stop_and_dump();

  const Lines expected = file_lines(configuration() / "expected_lines.txt");
  const Lines sent = after_start_up(Sim::lines(dump));
  for (std::size_t i = 0; i < std::max(expected.size(), sent.size()); ++i) {
    EXPECT_EQ(i < sent.size() ? sent[i] : "<nothing>", i < expected.size() ? expected[i] : "<nothing>")
        << "line " << i + 1;
  }

  // What the terminal made of them.
  for (const char* stored :
       {"network.ssid=shop-floor", "network.key=stocktaking2026", "network.local_ip=3301A8C0",
        "network.mask=00FFFFFF", "network.remote_ip=0A01A8C0", "network.port=1F401F41", "user.1=1 4D2 0 50006",
        "user.3=3 1E6C 1 10002", "setting.8=205", "setting.A=206", "setting.E=7F407EA", "message.23=CODABAR",
        "form.3=: SHELF? FN@ 3 = IF BEEP BEEP THEN ;", "form.1=FRM "}) {
    EXPECT_NE(dump.find(std::string(stored) + "\n"), std::string::npos) << stored;
  }
  EXPECT_EQ(dump.find("user.4="), std::string::npos) << "the header is no user";
}

// A person answers the question: the code runs the update, anything else
// leaves the terminal as it was.
struct QuestionCase {
  const char* name;
  std::string answer;
  bool updates;
};

class SystemUpdateQuestionE2E : public SystemUpdateE2E, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(SystemUpdateQuestionE2E, RunsOnlyForTheCode) {
  Sim sim(dir.path(), {.speed = 115200, .id = kTerminalId, .flash_type = 8});
  auto program = start_program(dir, {.ports = {sim.link()}});
  ASSERT_TRUE(program->wait_for_output("buttons: dl ul sys", 30s)) << program->out() << program->err();
  program->send("sys");
  ASSERT_TRUE(program->wait_for_output("input: 系统更新: 确定执行系统更新? [740261]", 10s)) << program->out();
  program->send(GetParam().answer);
  if (GetParam().updates) {
    ASSERT_TRUE(program->wait_for_error("提示讯息: 更新完成!", 60s)) << program->out() << program->err();
    EXPECT_NE(program->out().find("status: FRM3.ini / 表单程式更新中......"), std::string::npos) << program->out();
  }
  program->send("close");
  ASSERT_EQ(program->wait(30s), 2) << program->err();

  const Lines sent = after_start_up(Sim::lines(sim.stop_and_dump()));
  if (GetParam().updates) {
    EXPECT_EQ(sent, file_lines(configuration() / "expected_lines.txt"));
  } else {
    EXPECT_TRUE(sent.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(E2E, SystemUpdateQuestionE2E,
                         ::testing::Values(QuestionCase{"code", "740261", true},
                                           QuestionCase{"wrong_code", "740216", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// termlink: no network block, no MOV lines, the FT1 header ending in a blank.
TEST_F(SystemUpdateE2E, OlderBuildLeavesOutTheNetworkAndTheCopyLines) {
  const Lines sent = after_start_up(run_update("termlink"));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "TMSGCLS TOK ECHO");
  const auto has = [&](const std::string& line) { return std::ranges::count(sent, line) == 1; };
  EXPECT_FALSE(has("FBUFFF 64 0 FBUFX 645C FBUF ! FBUF   4+ I! ECHO"));
  EXPECT_FALSE(has("1000 DUP FX4K 4K>FLASH ECHO"));
  EXPECT_TRUE(has("F>> : FT1 2 FTXTCLS TFBCBLUE SCRDIS \x7F ECHO"));
  EXPECT_FALSE(has("F>> 1 >FTXT COUNT 2 DUP FCL >TXT ROT MIN CMOVE \x7F ECHO"));
  EXPECT_TRUE(has("F>0 3 FRM+ ECHO"));
}

// A value that the terminal would read otherwise than the site meant it stops
// the update before its first line: msg.txt names it, and the terminal hears
// nothing after the start-up.
struct RefusedValueCase {
  const char* name;
  std::string file;
  std::wstring text;
  bool lang_tw;
  std::wstring outcome;  // msg.txt's text, in the language's code page
};

void PrintTo(const RefusedValueCase& c, std::ostream* out) { *out << c.name; }

class SystemUpdateRefusedE2E : public SystemUpdateE2E, public ::testing::WithParamInterface<RefusedValueCase> {};

TEST_P(SystemUpdateRefusedE2E, TerminalHearsNothingOfTheUpdate) {
  const RefusedValueCase& c = GetParam();
  const CodePage cp = code_page_for(c.lang_tw);
  dir.write(c.file, encode(c.text, cp));
  Sim sim(dir.path(), {.speed = 115200, .id = kTerminalId, .flash_type = 8});
  auto program = start_program(dir, {.args = {"SYSTEM"},
                                     .ports = {sim.link()},
                                     .env = {{"KYR_LANG", c.lang_tw ? "1028" : "2052"}}});
  ASSERT_EQ(program->wait(60s), 1) << program->out() << program->err();
  EXPECT_EQ(dir.msg(), encode(c.outcome + L"\r\n", cp));
  const std::string dump = sim.stop_and_dump();
  EXPECT_EQ(after_start_up(Sim::lines(dump)), Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    E2E, SystemUpdateRefusedE2E,
    ::testing::Values(
        RefusedValueCase{"message_big5", "ini/sys.ini",
                         L"[System]\r\nYEAR=2026,2036\r\n[Message]\r\n1=注意事項\r\n", true,
                         L"Error: ini/sys.ini [Message] 1=注意事項: 含有字 注 (AA60), "
                         L"其第二個位元組即字元 ` , 會截斷文字, 請改用其他字詞"},
        RefusedValueCase{"screen_text_cr", "ini/FRM4.ini",
                         L"[Form]\r\nTYPE=FORM\r\nSCR01=1,2,\"Qty\r2000 FX4K\"\r\n", false,
                         L"Error: ini/FRM4.ini [Form] SCR01=1,2,\"Qty<0D>2000 FX4K\": 含有字元 0D, 无法传送"}),
    [](const auto& p) { return std::string(p.param.name); });

// With YEAR empty there is no start-up, and nothing else has told the
// terminal to read hexadecimal numbers when the definition of F>> arrives.
TEST(SystemUpdateWithoutStartUpE2E, TellsTheTerminalHexBeforeTheFormWord) {
  ProgramDir dir;
  dir.write("ini/sys.ini", "[System]\r\nYEAR=\r\n[Message]\r\n1=hello\r\n");
  dir.write("ini/FRM1.ini", "[Form]\r\nTYPE=MENU\r\nFONT=16\r\nSCR01=1,1,\"Menu\"\r\n");
  Sim sim(dir.path(), {.speed = 115200});
  auto program = start_program(dir, {.args = {"SYSTEM"}, .ports = {sim.link()}});
  ASSERT_EQ(program->wait(60s), 0) << program->out() << program->err();
  EXPECT_EQ(dir.msg(), "OK\r\n");

  const std::string dump = sim.stop_and_dump();
  const Lines lines = Sim::lines(dump);
  const auto link = std::ranges::find(lines, "THOME 9 TBMP TMSGCLS TLINK ECHO");
  ASSERT_GE(lines.end() - link, 4) << dump;
  EXPECT_EQ(link[1], "HEX ECHO");
  EXPECT_EQ(link[2], ": F>> FBUF 40 FF FILL 7F PARSE FBUF PACK$ ");
  EXPECT_EQ(link[3], "DUP C@ +=4 DUP >R I@ >FLASH R> I +! ; ECHO");
  EXPECT_EQ(lines.back(), "TMSGCLS TOK ECHO");
  EXPECT_EQ(testsupport::dump_values(dump, "form.1"),
            (Lines{"FINIT 1 FTYPE! THZK16", "' SPEED+ FOCUS1$ !", "0101 >X! S> Menu", "' AB>FIND BC$ !", "FRM "}));
  EXPECT_EQ(Sim::value(dump, "message.1"), "hello");
}

}  // namespace
}  // namespace kyr::e2e
