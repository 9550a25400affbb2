// The system update's run: the question, what is sent and in which order,
// the refusal before the first line, the older build, the bar.
#include "sysupdate/sysupdate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "link/replies.h"
#include "session/display.h"
#include "shell/frame.h"
#include "support/fakes.h"

namespace kyr::testing {
namespace {

using Lines = std::vector<std::string>;

const std::string kStoreDefinition = ": F>> FBUF 40 FF FILL 7F PARSE FBUF PACK$ ";
const std::string kNetworkStart = "FBUFFF 64 0 FBUFX 645C FBUF ! FBUF   4+ I! ECHO";
const std::string kUpdateEnd = "TMSGCLS TOK ECHO";

class SystemUpdateTest : public ProgramFixture {
 protected:
  SystemUpdateTest() {
    port.set_port_number(2);
    port.open();
    // Where start-up leaves the terminal: reading hexadecimal numbers.
    send_and_wait(state, L"HEX ECHO");
    state.form.link_up = true;
    state.link.term_id = 7;
    dir.write("ini/file.ini", L"[File]\r\nDATA=goods.txt,shelves.txt\r\nFIELDS=44\r\nRECORD=13,10\r\n");
    dir.write("ini/sys.ini", L"[System]\r\nYEAR=2026\r\n[Message]\r\n1=请扫描\r\n");
    dir.write("ini/ip.ini", L"[7]\r\nLOCAL_IP=10.0.0.7\r\n[Default]\r\nSSID=shop\r\n");
    dir.write("ini/FRM2.ini",
              L"[Form]\r\nTYPE=INPUT\r\nTXT01=1,0,\"货架\",shelves.txt,4\r\nDAT01=2,0,20\r\nMOV01=1,2\r\n"
              L"!@@)$!!$$\r\n: BEEP2 BEEP BEEP ;\r\n");
  }

  std::optional<ExitStatus> update(Start start) {
    if (start == Start::command_word) state.command_line = L"SYSTEM";
    return run([&] { run_operation(state, Operation{Button::sys, L"SYSTEM", sys_Click, true}, start); });
  }

  // What the update sent.
  Lines sent() const { return Lines(terminal.transcript().begin() + 1, terminal.transcript().end()); }
  bool was_sent(const std::string& line) const { return std::ranges::count(sent(), line) > 0; }
};

TEST_F(SystemUpdateTest, AnythingButTheCodeLeavesTerminalAndButtonsAlone) {
  for (const std::optional<std::wstring>& answer :
       {std::optional<std::wstring>{}, std::optional<std::wstring>{L"740260"}, std::optional<std::wstring>{L" 740261"}}) {
    bt_dis(state);
    window.answers = {answer};
    EXPECT_EQ(update(Start::button), std::nullopt);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_TRUE(button_shown(window, Button::sys));
  }
  ASSERT_FALSE(window.prompts.empty());
  EXPECT_EQ(window.prompts.back(), L"系统更新|确定执行系统更新? [740261]");
}

// Settings first, then the form area from 4000 with each form and its
// appendix closed by FRM+, and the closing line; the box, the buttons back,
// the bar counting every line up to the last.
TEST_F(SystemUpdateTest, TheCodeRunsTheWholeUpdateInItsOrder) {
  window.answers = {L"740261"};
  EXPECT_EQ(update(Start::button), std::nullopt);
  ASSERT_FALSE(sent().empty());
  EXPECT_EQ(sent().front(), kStoreDefinition);
  EXPECT_EQ(sent().back(), kUpdateEnd);
  const Lines lines = sent();
  const auto at = [&](const std::string& line) { return std::ranges::find(lines, line) - lines.begin(); };
  EXPECT_LT(at("HEX FXSYS ECHO"), at(kNetworkStart));
  EXPECT_LT(at(kNetworkStart), at("0 4K>FLASH ECHO"));
  EXPECT_LT(at("0 4K>FLASH ECHO"), at("4000 I! 3000 J! 4000 K! ECHO"));
  EXPECT_LT(at("4000 I! 3000 J! 4000 K! ECHO"), at("F>> : BEEP2 BEEP BEEP ;\x7F ECHO"));
  EXPECT_EQ(at("F>> : BEEP2 BEEP BEEP ;\x7F ECHO") + 1, at("F>0 2 FRM+ ECHO"));
  EXPECT_TRUE(was_sent("F>> 440100 >P! V> \xBB\xF5\xBC\xDC\x7F ECHO")) << "shelves.txt is lookup file 1";
  EXPECT_TRUE(was_sent("F>> 1 >FTXT COUNT 2 DUP FCL >TXT ROT MIN CMOVE \x7F ECHO"));

  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].text, L"更新完成!");
  EXPECT_TRUE(button_shown(window, Button::sys));
  ASSERT_GE(window.progress.size(), 2u);
  const auto last = window.progress[window.progress.size() - 2];
  EXPECT_EQ(last.first, last.second) << "the bar reaches its end";
  EXPECT_EQ(static_cast<std::size_t>(last.second), sent().size());
  EXPECT_EQ(window.progress.back(), std::make_pair(0L, 0L));
}

TEST_F(SystemUpdateTest, CommandWordAsksNothingAndEndsWithOk) {
  EXPECT_EQ(update(Start::command_word), ExitStatus::ok);
  EXPECT_EQ(msg(), "OK\r\n");
  EXPECT_TRUE(window.prompts.empty());
  EXPECT_TRUE(window.boxes.empty());
  EXPECT_EQ(sent().back(), kUpdateEnd);
}

// A value that would break its line stops the run before the terminal hears
// anything, naming the file, the key and the value.
struct RefusalCase {
  std::string file;
  std::wstring text;
  std::string named;
};

class SystemUpdateRefusal : public SystemUpdateTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SystemUpdateRefusal, SendsNoLineAtAll) {
  dir.write(GetParam().file, GetParam().text);
  EXPECT_EQ(update(Start::command_word), ExitStatus::error);
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(msg().starts_with("Error: " + GetParam().named)) << msg();
}

INSTANTIATE_TEST_SUITE_P(
    SystemUpdate, SystemUpdateRefusal,
    ::testing::Values(RefusalCase{"ini/sys.ini", L"[Message]\r\n5=a`b\r\n", "ini/sys.ini [Message] 5=a`b: "},
                      RefusalCase{"ini/ip.ini", L"[7]\r\nLOCAL_IP=10.0.0.7\r\nSSID=x`y\r\n",
                                  "ini/ip.ini [7] SSID=x`y: "},
                      RefusalCase{"ini/FRM3.ini", L"[Form]\r\nTYPE=FORM\r\nSCR01=1,1,\"a\x7F\"\r\n",
                                  "ini/FRM3.ini [Form] SCR01="},
                      RefusalCase{"ini/sys.ini", L"[System]\r\nSLEEP=99999999\r\n",
                                  "ini/sys.ini [System] SLEEP=99999999: "}));

TEST_F(SystemUpdateTest, OlderBuildSendsNoNetworkAndNoCopyLines) {
  state.profile = kOlderBuild;
  EXPECT_EQ(update(Start::command_word), ExitStatus::ok);
  EXPECT_FALSE(was_sent(kNetworkStart));
  EXPECT_TRUE(was_sent("F>> : FT1 2 FTXTCLS TFBCBLUE SCRDIS \x7F ECHO"));
  EXPECT_FALSE(was_sent("F>> 1 >FTXT COUNT 2 DUP FCL >TXT ROT MIN CMOVE \x7F ECHO"));
}

}  // namespace
}  // namespace kyr::testing
