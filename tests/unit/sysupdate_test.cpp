// The system update's run: the question, what is sent and in which order,
// the refusal before the first line, the older build, the bar.
#include "sysupdate/sysupdate.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "link/replies.h"
#include "session/display.h"
#include "shell/operations.h"
#include "support/fakes.h"

namespace kyr::testing {
namespace {

using namespace std::string_literals;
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
    state.link.reads_hex = true;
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
    return run([&] { run_operation(state, *operation_for(Button::sys), start); });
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

// A value whose bytes the terminal would read otherwise than the PC means
// them (its line cut at a CR, a text ended early by a byte 60, a stored line
// cut at a 7F or past 255 bytes) stops the run before the first line, named
// with its file, key and value and the reason in the system's words.
struct ByteRefusalCase {
  const char* name;
  std::string file;
  std::wstring text;  // the file as the site saved it, in the code page
  bool lang_tw;
  std::wstring outcome;  // msg.txt's text after "Error: "
};

void PrintTo(const ByteRefusalCase& c, std::ostream* out) { *out << c.name; }

class SystemUpdateByteRefusal : public SystemUpdateTest, public ::testing::WithParamInterface<ByteRefusalCase> {};

TEST_P(SystemUpdateByteRefusal, NamesTheValueAndSendsNothing) {
  const ByteRefusalCase& c = GetParam();
  state.lang_tw = c.lang_tw;
  state.code_page = code_page_for(c.lang_tw);
  dir.write(c.file, encode(c.text, state.code_page));
  EXPECT_EQ(update(Start::command_word), ExitStatus::error);
  EXPECT_TRUE(sent().empty()) << sent().front();
  EXPECT_EQ(decode(msg(), state.code_page), L"Error: " + c.outcome + L"\r\n");
}

const std::wstring kLongAppendixLine = L": X " + std::wstring(300, L'a') + L" ;";
// The INI reader keeps the first 254 bytes of a value.
const std::wstring kLongScreenText = (L"1,1,\"" + std::wstring(300, L'x') + L"\"").substr(0, 254);

INSTANTIATE_TEST_SUITE_P(
    SystemUpdate, SystemUpdateByteRefusal,
    ::testing::Values(
        // A lone CR in a file with CR LF line ends stays in the value.
        ByteRefusalCase{"message_cr", "ini/sys.ini", L"[Message]\r\n0=hello\rFXSYS\r\n", false,
                        L"ini/sys.ini [Message] 0=hello<0D>FXSYS: 含有字元 0D, 无法传送"},
        ByteRefusalCase{"screen_text_cr", "ini/FRM3.ini",
                        L"[Form]\r\nTYPE=FORM\r\nSCR01=1,2,\"Qty\r2000 FX4K\"\r\n", false,
                        L"ini/FRM3.ini [Form] SCR01=1,2,\"Qty<0D>2000 FX4K\": 含有字元 0D, 无法传送"},
        ByteRefusalCase{"ssid_cr", "ini/ip.ini", L"[7]\r\nLOCAL_IP=10.0.0.7\r\nSSID=net\rFXSYS\r\n", false,
                        L"ini/ip.ini [7] SSID=net<0D>FXSYS: 含有字元 0D, 无法传送"},
        ByteRefusalCase{"option_cr", "ini/FRM3.ini",
                        L"[Form]\r\nTYPE=FORM\r\n[Options]\r\nOPT1=A,B\rFXSYS\r\n", false,
                        L"ini/FRM3.ini [Options] OPT1=A,B<0D>FXSYS: 含有字元 0D, 无法传送"},
        ByteRefusalCase{"appendix_cr", "ini/FRM3.ini",
                        L"[Form]\r\nTYPE=FORM\r\n!@@)$!!$$\r\n: A 1 ;\r\n: B 2 ;\rFXSYS\r\n", false,
                        L"ini/FRM3.ini appendix line 2=: B 2 ;<0D>FXSYS: 含有字元 0D, 无法传送"},
        ByteRefusalCase{"message_gbk_trail", "ini/sys.ini", L"[Message]\r\n2=\u7ACA\u53D6\r\n", false,
                        L"ini/sys.ini [Message] 2=\u7ACA\u53D6: 含有字 \u7ACA (B860), "
                        L"其第二个位元组即字元 ` , 会截断文字, 请改用其他字词"},
        ByteRefusalCase{"message_big5_trail", "ini/sys.ini", L"[Message]\r\n1=注意事項\r\n", true,
                        L"ini/sys.ini [Message] 1=注意事項: 含有字 注 (AA60), "
                        L"其第二個位元組即字元 ` , 會截斷文字, 請改用其他字詞"},
        ByteRefusalCase{"ssid_big5_trail", "ini/ip.ini", L"[7]\r\nLOCAL_IP=10.0.0.7\r\nSSID=亡\r\n", true,
                        L"ini/ip.ini [7] SSID=亡: 含有字 亡 (A460), "
                        L"其第二個位元組即字元 ` , 會截斷文字, 請改用其他字詞"},
        ByteRefusalCase{"message_delete", "ini/sys.ini", L"[Message]\r\n5=a\x7F\r\n", false,
                        L"ini/sys.ini [Message] 5=a<7F>: 含有字元 7F, 无法传送"},
        ByteRefusalCase{"message_nul", "ini/sys.ini", L"[Message]\r\n5=a\0b\r\n"s, false,
                        L"ini/sys.ini [Message] 5=a<00>b: 含有字元 00, 无法传送"},
        // One NUL is no key: the value is not empty, so its line would go out.
        ByteRefusalCase{"key_nul", "ini/ip.ini", L"[7]\r\nLOCAL_IP=10.0.0.7\r\nKEY=\0\r\n"s,
                        false, L"ini/ip.ini [7] KEY=<00>: 含有字元 00, 无法传送"},
        ByteRefusalCase{"ean_fraction", "ini/sys.ini", L"[Barcode]\r\nEAN=1.5\r\n", false,
                        L"ini/sys.ini [Barcode] EAN=1.5: 不是整数, 终端机无法读取"},
        ByteRefusalCase{"code25_fraction", "ini/sys.ini", L"[Barcode]\r\n25=0.5\r\n", true,
                        L"ini/sys.ini [Barcode] 25=0.5: 不是整數, 終端機無法讀取"},
        ByteRefusalCase{"appendix_too_long", "ini/FRM3.ini",
                        L"[Form]\r\nTYPE=FORM\r\n!@@)$!!$$\r\n" + kLongAppendixLine + L"\r\n", false,
                        L"ini/FRM3.ini appendix line 1=" + kLongAppendixLine +
                            L": 程式行超过255个位元组, 终端机无法完整储存"},
        ByteRefusalCase{"screen_text_too_long", "ini/FRM3.ini",
                        L"[Form]\r\nTYPE=FORM\r\nSCR01=" + kLongScreenText + L"\r\n", false,
                        L"ini/FRM3.ini [Form] SCR01=" + kLongScreenText +
                            L": 程式行超过255个位元组, 终端机无法完整储存"}),
    [](const auto& p) { return std::string(p.param.name); });

// Without the start-up (YEAR empty) the terminal still reads decimal, and
// the definition of F>> is written in hexadecimal: "HEX" goes first.
TEST_F(SystemUpdateTest, TerminalThatSkippedTheStartUpIsToldHexFirst) {
  send_and_wait(state, L"DECIMAL ECHO");
  state.link.reads_hex = false;
  EXPECT_EQ(update(Start::command_word), ExitStatus::ok) << msg();
  const Lines lines = sent();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "HEX ECHO");
  EXPECT_EQ(lines[2], kStoreDefinition);
  ASSERT_EQ(terminal.forms().size(), 1u);
  EXPECT_EQ(terminal.forms()[0].first, 2);
  EXPECT_EQ(terminal.forms()[0].second.back(), ": BEEP2 BEEP BEEP ;");
}

// A form file's name and text reach the terminal whatever bytes the name is
// made of; a listed form file that cannot be read stops the run before the
// first line, never goes out as an empty form.
TEST_F(SystemUpdateTest, FormFileNamedInGbkIsReadUnderItsName) {
  dir.write("ini/FRM5\xCA\xD5\xBB\xF5.ini", "[Form]\r\nTYPE=FORM\r\nSCR01=1,1,\"Qty\"\r\n");  // FRM5收货.ini
  EXPECT_EQ(update(Start::command_word), ExitStatus::ok) << msg();
  EXPECT_TRUE(was_sent("F>> 0101 >X! S> Qty\x7F ECHO"));
  EXPECT_TRUE(was_sent("F>0 5 FRM+ ECHO"));
}

TEST_F(SystemUpdateTest, FormFileThatCannotBeReadSendsNothing) {
  struct Case {
    const char* name;
    void (*make)(const std::filesystem::path&);
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"FRM5.ini", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "Not a regular file"},
      {"FRM6.ini", [](const std::filesystem::path& p) { std::filesystem::create_symlink("gone.ini", p); },
       "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = dir.path() / "ini" / c.name;
    c.make(path);
    EXPECT_EQ(update(Start::command_word), ExitStatus::error);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(msg(), "Error: ini/" + std::string(c.name) + ": " + c.reason + "\r\n");
    std::filesystem::remove(path);
  }
}

// The status names each form file above what is being done with it.
TEST_F(SystemUpdateTest, StatusNamesTheFormInTheLanguagesVariant) {
  for (const bool tw : {false, true}) {
    SCOPED_TRACE(tw ? "lang_tw" : "simplified");
    state.lang_tw = tw;
    std::vector<std::wstring> shown;
    window.on_do_events = [&] {
      if (shown.empty() || shown.back() != window.label_text()) shown.push_back(window.label_text());
    };
    EXPECT_EQ(update(Start::command_word), ExitStatus::ok) << msg();
    const std::vector<std::wstring> expected =
        tw ? std::vector<std::wstring>{L"系統訊息更新中......", L"清除舊表單程式......", L"FRM2.ini\r\n表單程式更新中......"}
           : std::vector<std::wstring>{L"系统讯息更新中......", L"清除旧表单程式......", L"FRM2.ini\r\n表单程式更新中......"};
    EXPECT_EQ(shown, expected);
  }
}

TEST_F(SystemUpdateTest, OlderBuildSendsNoNetworkAndNoCopyLines) {
  state.profile = kOlderBuild;
  EXPECT_EQ(update(Start::command_word), ExitStatus::ok);
  EXPECT_FALSE(was_sent(kNetworkStart));
  EXPECT_TRUE(was_sent("F>> : FT1 2 FTXTCLS TFBCBLUE SCRDIS \x7F ECHO"));
  EXPECT_FALSE(was_sent("F>> 1 >FTXT COUNT 2 DUP FCL >TXT ROT MIN CMOVE \x7F ECHO"));
}

}  // namespace
}  // namespace kyr::testing
