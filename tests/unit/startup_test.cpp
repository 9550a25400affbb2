/*
 * Tests the PC's start-up over the link: the port search, the speed change to 115200 and the lines
 * sent after it, run against the terminal model on virtual time through ProgramFixture. Each test
 * writes the ini and counter files and calls search_rtn until the window's timer shows the found
 * interval. It then runs Timer1_Timer and checks the exact lines in the terminal's transcript, the
 * state's link fields, the window title and buttons, and msg.txt or the message boxes. Failures
 * are checked both interactively and with a command word; with a command word the run must end
 * with an exit status and a GBK msg.txt instead of a box.
 */
#include "link/startup.h"

#include <gtest/gtest.h>

#include "link/replies.h"
#include "shell/form1.h"
#include "support/fakes.h"
#include "support/scripted_port.h"

namespace kyr::testing {
namespace {

using std::chrono::milliseconds;

// Terminal options for these tests: the listening speed, an id (-1 for none) and the flash type.
kyrsim::Options terminal_at(int speed, double id = -1, int flash_type = 0) {
  kyrsim::Options options;
  options.speed = speed;
  options.id = id;
  options.flash_type = flash_type;
  return options;
}

// The terminal on port 2 at 19200, with a system settings file that asks for
// the start-up sequence.
class StartupTest : public ProgramFixture {
 protected:
  // A non-blank YEAR is what lets the start-up sequence run; EmptyYearSkipsTheStartupSequence
  // blanks it.
  StartupTest() : ProgramFixture(terminal_at(19200)) {
    dir.write("ini/sys.ini", L"[System]\r\nYEAR=2026\r\n");
  }

  // Searches until found, then runs the tick that starts the link.
  void connect() {
    // At most four passes; search_again is cleared before each one, and the loop stops once the
    // timer shows the found interval.
    for (int pass = 0; pass < 4 && window.timer_interval() != kFoundSignalInterval; ++pass) {
      state.form.search_again = false;
      search_rtn(state);
    }
    ASSERT_EQ(window.timer_interval(), kFoundSignalInterval);
    // This tick sends U0115200 and the lines after it.
    Timer1_Timer(state);
  }

  std::vector<std::string> lines_after_search() const {
    const auto& all = terminal.transcript();
    // Lines from the first U0115200 on, which leaves out the search's ECHO probes; the result is
    // empty if the speed change was never sent.
    auto first = std::find(all.begin(), all.end(), "U0115200");
    return {first, all.end()};
  }
};

TEST_F(StartupTest, SecondPassFindsTheTerminalAt19200) {
  // The first pass probes at 115200, which the 19200 terminal only logs as bytes, so nothing
  // reaches the transcript and a second pass is asked for.
  search_rtn(state);
  EXPECT_TRUE(state.form.search_again);
  EXPECT_EQ(port.settings(), "115200,n,8,1");
  EXPECT_TRUE(terminal.transcript().empty()) << "115200 probes are noise to a 19200 terminal";

  state.form.search_again = false;
  // The second pass at 19200 gets answers to its two ECHO probes, keeps the port open and sets the
  // found interval.
  search_rtn(state);
  EXPECT_FALSE(state.form.search_again);
  EXPECT_EQ(window.timer_interval(), kFoundSignalInterval);
  EXPECT_EQ(window.title(), L"com: 2   set: 19200,n,8,1");
  EXPECT_TRUE(port.is_open());
  EXPECT_EQ(terminal.transcript(), (std::vector<std::string>{"ECHO", "ECHO"}));
}

TEST_F(StartupTest, StartupSequenceReachesTheTerminalByteForByte) {
  dir.write("zol.ini", L"[System]\r\nWIFI=1\r\nLINK= 0 \r\n");
  // The id 4660 and flash type 8 come back through the ID and FLASHID queries into state.link.
  terminal = kyrsim::Terminal(terminal_at(19200, 4660, 8));
  connect();

  EXPECT_EQ(lines_after_search(),
            (std::vector<std::string>{"U0115200", "THOME 9 TBMP TMSGCLS TLINK ECHO",
                                      "1 'E ! DECIMAL ID . HEX D TX! 'E0", "1 0 LINK ECHO",
                                      "1 'E ! DECIMAL FLASHID . 'E0 HEX D TX!",
                                      "DECIMAL 2026 12 06 23 49 26 0 RTC HEX ECHO"}))
      << "the clock line carries the PC's time when it is sent, a second after the search";
  EXPECT_EQ(state.link.term_id, 4660);
  EXPECT_EQ(state.link.flash_id, 8);
  // reads_hex follows the clock line ending in HEX, which leaves the terminal in base 16.
  EXPECT_TRUE(state.link.reads_hex);
  EXPECT_EQ(terminal.base(), 16);
  EXPECT_EQ(terminal.speed(), 115200);
  EXPECT_EQ(window.title(), L"com: 2   set: 115200,n,8,1");
  // After the sequence the dl, ul and sys buttons show, del stays hidden and so does the label.
  EXPECT_TRUE(button_shown(window, Button::dl));
  EXPECT_TRUE(button_shown(window, Button::ul));
  EXPECT_TRUE(button_shown(window, Button::sys));
  EXPECT_FALSE(button_shown(window, Button::del));
  EXPECT_FALSE(window.label_visible());
}

TEST_F(StartupTest, OlderBuildSkipsLinkAndFlashTypeAndWritesTheIdLower) {
  // The older profile sends no LINK and no FLASHID line and writes the new id to page C4000
  // instead of FF000; flash_id stays 0 although the terminal has flash type 8.
  state.profile = kOlderBuild;
  dir.write("zol.ini", L"[System]\r\nWIFI=1\r\n");
  // The terminal has no id, so the counter's 100000005, 5F5E105 in hex, is assigned after the
  // clock line.
  dir.write("!@@)$!!$$.txt", L"100000005\r\n");
  terminal = kyrsim::Terminal(terminal_at(19200, -1, 8));
  connect();
  EXPECT_EQ(lines_after_search(),
            (std::vector<std::string>{"U0115200", "THOME 9 TBMP TMSGCLS TLINK ECHO",
                                      "1 'E ! DECIMAL ID . HEX D TX! 'E0",
                                      "DECIMAL 2026 12 06 23 49 25 0 RTC HEX ECHO",
                                      "FBUFFF 5F5E105 FBUF ! C4000 4K>FLASH ECHO"}));
  EXPECT_EQ(state.link.flash_id, 0);
  EXPECT_TRUE(button_shown(window, Button::dl));
}

TEST_F(StartupTest, OlderBuildLeavesTheButtonsHiddenForACommandWord) {
  state.profile = kOlderBuild;
  // With a command word the older build still ends with ok, and the dl button is not shown.
  state.command_line = L"HELLO";
  EXPECT_EQ(run([&] { connect(); }), ExitStatus::ok);
  EXPECT_FALSE(button_shown(window, Button::dl));
}

TEST_F(StartupTest, EmptyYearSkipsTheStartupSequence) {
  // A YEAR of only spaces counts as empty: nothing follows the link screen line, the terminal
  // stays in base 10, and term_id and flash_id stay 0.
  dir.write("ini/sys.ini", L"[System]\r\nYEAR=  \r\n");
  dir.write("zol.ini", L"[System]\r\nWIFI=1\r\n");
  connect();
  EXPECT_EQ(lines_after_search(),
            (std::vector<std::string>{"U0115200", "THOME 9 TBMP TMSGCLS TLINK ECHO"}));
  EXPECT_EQ(state.link.term_id, 0);
  EXPECT_EQ(state.link.flash_id, 0);
  EXPECT_FALSE(state.link.reads_hex) << "nothing told the terminal to read hexadecimal";
  EXPECT_EQ(terminal.base(), 10);
  EXPECT_TRUE(button_shown(window, Button::dl));
}

TEST_F(StartupTest, CommandWordLeavesTheSearchTitle) {
  // With a command word the run ends ok and the title still names 19200, the speed the search
  // found.
  state.command_line = L"HELLO";
  EXPECT_EQ(run([&] { connect(); }), ExitStatus::ok);
  EXPECT_EQ(window.title(), L"com: 2   set: 19200,n,8,1");
}

// One counter case: the terminal's own id, the counter file, the FBUFFF line expected when an id
// is assigned, the id the state ends with, and the counter file afterwards, or nullopt when it is
// deleted.
struct CounterCase {
  const char* name;
  double terminal_id;
  std::wstring counter;                 // content of the counter file
  std::optional<std::string> assigned;  // the line the terminal receives
  double term_id;
  std::optional<std::string> counter_after;  // file content afterwards, or deleted
};

class IdCounterTest : public StartupTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(IdCounterTest, AssignsAnIdOnlyToATerminalWithoutOne) {
  const CounterCase& c = GetParam();
  terminal = kyrsim::Terminal(terminal_at(19200, c.terminal_id));
  dir.write("!@@)$!!$$.txt", c.counter);
  connect();

  const auto lines = lines_after_search();
  const auto fbuf = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.starts_with("FBUFFF"); });
  if (c.assigned) {
    ASSERT_NE(fbuf, lines.end());
    EXPECT_EQ(*fbuf, *c.assigned);
    EXPECT_EQ(terminal.id(), c.term_id) << "the terminal stores the id it was given";
  } else {
    EXPECT_EQ(fbuf, lines.end());
  }
  EXPECT_EQ(state.link.term_id, c.term_id);
  if (c.counter_after) {
    EXPECT_EQ(dir.read("!@@)$!!$$.txt"), *c.counter_after);
  } else {
    EXPECT_FALSE(dir.exists("!@@)$!!$$.txt"));
  }
}

// A counter of 100000005 is assigned and moves on to 100000006. A counter below 100000000 or equal
// to it is deleted and no id is given, and text that is not a number reads as 0 and is deleted the
// same way. A terminal that already has an id keeps it, and the counter file is left exactly as it
// was, spaces included.
INSTANTIATE_TEST_SUITE_P(
    Startup, IdCounterTest,
    ::testing::Values(
        CounterCase{"assigns", -1, L"100000005\r\n", "FBUFFF 5F5E105 FBUF ! FF000 4K>FLASH ECHO",
                    100000005, "100000006\r\n"},
        CounterCase{"counter_too_small_is_deleted", -1, L"99\r\n", std::nullopt, -1, std::nullopt},
        CounterCase{"limit_itself_is_deleted", -1, L"100000000", std::nullopt, -1, std::nullopt},
        CounterCase{"terminal_with_id_keeps_it", 77, L" 100000005 \r\n", std::nullopt, 77,
                    " 100000005 \r\n"},
        CounterCase{"garbage_reads_as_zero", -1, L"abc", std::nullopt, -1, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

// A lost acknowledgement: an interactive run shows the box; an unattended
// one must not wait for somebody to confirm it and ends with the outcome.
TEST_F(StartupTest, TerminalSilentAfterTheSpeedChangeIsTheLostLink) {
  // Each pass builds a fresh terminal, closes the port and sets it back to 19200, and clears the
  // boxes, so the second pass searches just as the first did.
  for (const bool command_given : {false, true}) {
    SCOPED_TRACE(command_given ? "command word" : "interactive");
    kyrsim::Options options = terminal_at(19200);
    options.faults.silent_after_lines = 3;  // the two probes and U0115200
    terminal = kyrsim::Terminal(options);
    port.close();
    port.set_settings(kSettings19200);
    window.boxes.clear();
    // DOWNLOAD gives the run a command word; an empty command line runs it interactively.
    state.command_line = command_given ? L"DOWNLOAD" : L"";
    const auto status = run([&] { connect(); });
    ASSERT_TRUE(status);
    if (command_given) {
      // With a command word: error status, the message written to msg.txt in GBK, and no box.
      EXPECT_EQ(*status, ExitStatus::error);
      EXPECT_EQ(dir.read("msg.txt"), encode(L"Error: 连线意外终止!\r\n", CodePage::gbk));
      EXPECT_TRUE(window.boxes.empty());
    } else {
      // Interactively: no outcome, no msg.txt, and a single box with the message.
      EXPECT_EQ(*status, ExitStatus::no_outcome);
      EXPECT_EQ(msg(), "<none>");
      ASSERT_EQ(window.boxes.size(), 1u);
      EXPECT_EQ(window.boxes[0].text, L"连线意外终止!");
    }
  }
}

// The adapter unplugged just as the port reopens at 115200: the lost link,
// not a crash.
TEST_F(StartupTest, PortThatCannotReopenAfterTheSpeedChangeIsTheLostLink) {
  state.command_line = L"DOWNLOAD";
  for (int pass = 0; pass < 4 && window.timer_interval() != kFoundSignalInterval; ++pass) {
    state.form.search_again = false;
    search_rtn(state);
  }
  // With DOWNLOAD given, the run ends in error with the lost-link message.
  port.unplug();  // U0115200 goes nowhere and the port does not reopen
  EXPECT_EQ(run([&] { Timer1_Timer(state); }), ExitStatus::error);
  EXPECT_EQ(dir.read("msg.txt"), encode(L"Error: 连线意外终止!\r\n", CodePage::gbk));
}

// Numbers the terminal keeps in a 32-bit cell: anything beyond is refused
// before a line carries it.
struct RangeCase {
  // Name, zol.ini text, counter file text (empty writes no file), the expected msg.txt text, and a
  // substring no transcript line may contain.
  const char* name;
  std::wstring zol;
  std::wstring counter;
  std::wstring error;
  std::string never_sent;
};

TEST_F(StartupTest, NumbersBeyondWhatTheTerminalStoresAreRefused) {
  // 2147483648 is one past the largest 32-bit signed value, 4294967296 is 2^32 and -2147483649 is
  // one below the smallest, so each is refused. For twenty nines in the file the message shows
  // 100000000000000000000, the number as read rather than its digits.
  const std::vector<RangeCase> cases = {
      {"counter", L"", L"99999999999999999999\r\n",
       L"Error: 数值超出范围: !@@)$!!$$.txt=100000000000000000000\r\n", "FBUFFF"},
      {"counter_just_beyond", L"", L"2147483648\r\n", L"Error: 数值超出范围: !@@)$!!$$.txt=2147483648\r\n",
       "FBUFFF"},
      {"wifi", L"[System]\r\nWIFI=4294967296\r\n", L"",
       L"Error: 数值超出范围: zol.ini WIFI=4294967296\r\n", " LINK ECHO"},
      {"link", L"[System]\r\nLINK=-2147483649\r\n", L"",
       L"Error: 数值超出范围: zol.ini LINK=-2147483649\r\n", " LINK ECHO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    terminal = kyrsim::Terminal(terminal_at(19200));
    port.close();
    port.set_settings(kSettings19200);
    // Both files are removed and ini_cache is cleared, so a previous case's zol.ini values are not
    // reused.
    std::filesystem::remove(dir.path() / "zol.ini");
    std::filesystem::remove(dir.path() / "!@@)$!!$$.txt");
    state.settings.ini_cache.clear();
    if (!c.zol.empty()) dir.write("zol.ini", c.zol);
    if (!c.counter.empty()) dir.write("!@@)$!!$$.txt", c.counter);
    state.command_line = L"HELLO";
    // With a command word, the refusal ends the run in error with msg.txt.
    EXPECT_EQ(run([&] { connect(); }), ExitStatus::error);
    EXPECT_EQ(dir.read("msg.txt"), encode(c.error, CodePage::gbk));
    for (const std::string& line : terminal.transcript())
      EXPECT_EQ(line.find(c.never_sent), std::string::npos) << line;
    // No id reached the terminal in any case.
    EXPECT_EQ(terminal.id(), -1);
  }
}

// The counter moves on before the terminal gets the id: a counter that
// cannot be written hands no id out at all (else the next terminal would get
// the same one).
TEST_F(StartupTest, CounterThatCannotBeWrittenAssignsNoId) {
  dir.write("!@@)$!!$$.txt", L"100000005\r\n");
  {
    // The limit holds only inside this block, so the counter can be read afterwards.
    const FileSizeLimit limit(4);  // every write of the counter fails
    // Without a command word the failure ends in a single Error box and no outcome.
    EXPECT_EQ(run([&] { connect(); }), ExitStatus::no_outcome);
  }
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].title, L"Error");
  for (const std::string& line : terminal.transcript())
    EXPECT_FALSE(line.starts_with("FBUFFF")) << line;
  EXPECT_EQ(terminal.id(), -1);
  EXPECT_EQ(dir.read("!@@)$!!$$.txt"), "100000005\r\n");
}

TEST(ClockLine, FormatsDateTimeAndWeekday) {
  // Month, day, hour, minute and second are zero-padded to two digits, while the weekday is one
  // digit and the year is printed as it is: 1 and 2 become 01 and 02.
  EXPECT_EQ(clock_line({2026, 12, 6, 23, 49, 25, 0}), L"DECIMAL 2026 12 06 23 49 25 0 RTC HEX ECHO");
  EXPECT_EQ(clock_line({2027, 1, 2, 3, 4, 5, 6}), L"DECIMAL 2027 01 02 03 04 05 6 RTC HEX ECHO");
}

// The speed change is judged by the first character of the reply.
class SpeedChangeTest : public ScriptedFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(SpeedChangeTest, PercentNotFirstFails) {
  const bool command_given = GetParam();
  state.command_line = command_given ? L"UPLOAD" : L"";
  // Four empty polls, then a reply whose first character is x; the % after it does not count.
  port.pieces = {"", "", "", "", "x%"};

  // RunContext is unattended exactly when a command word is given.
  ASSERT_TRUE(run([&] { set_rtn(state, RunContext{.unattended = command_given}); }));
  // Nothing is sent after the link screen line whose reply failed.
  EXPECT_EQ(port.sent, "U0115200\rTHOME 9 TBMP TMSGCLS TLINK ECHO\r");
  if (command_given) {
    EXPECT_EQ(dir.read("msg.txt"), encode(L"Error: 变更连线速度失败!\r\n", CodePage::gbk));
  } else {
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, L"变更连线速度失败!");
    EXPECT_EQ(window.boxes[0].title, L"错误讯息");
    EXPECT_FALSE(dir.exists("msg.txt"));
  }
}

INSTANTIATE_TEST_SUITE_P(Startup, SpeedChangeTest, ::testing::Bool());

}  // namespace
}  // namespace kyr::testing
