/*
 * Exercises the main form's start-up, timer, double-click, click and close handlers against fakes:
 * a window, a serial port wired to a simulated terminal, a clock and a system that records what
 * the caller is told. Each test sets up `state`, calls Form_Load, Timer1_Timer or a button handler
 * directly, and checks the captions, message boxes, bytes the terminal received and what msg.txt
 * holds. run() reports the exit status a call ends with, and nothing when the call simply returns.
 * Form1Leftovers adds stray temporary files to every folder the program writes into, to check what
 * start-up removes.
 */
#include "shell/form1.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "link/startup.h"
#include "session/display.h"
#include "session/shared.h"
#include "support/fakes.h"

namespace kyr::testing {
namespace {

class Form1Test : public ProgramFixture {
 protected:
  // The 2 matches the "com: 2" that the title shows after Form_Load.
  Form1Test() : ProgramFixture(terminal_options(), 2) {}
  // The terminal answers at 115200, so the first search pass finds it at once.
  static kyrsim::Options terminal_options() {
    kyrsim::Options options;
    options.speed = 115200;
    return options;
  }
};

TEST_F(Form1Test, StartsSearchingWithTheCaptionsOfTheLanguage) {
  // Only 1028 sets lang_tw and selects the second set of captions; 2052 takes the first set.
  for (int language : {2052, 1028}) {
    system.language = language;
    // A fresh window for each pass keeps the captions of the previous language from passing the
    // checks.
    window = FakeWindow{};
    Form_Load(state);
    const bool tw = language == 1028;
    EXPECT_EQ(state.lang_tw, tw);
    EXPECT_EQ(window.title(), L"com: 2   set: 115200,n,8,1");
    EXPECT_EQ(window.label_text(), tw ? L"設備搜尋中......" : L"设备搜寻中......");
    EXPECT_EQ(window.captions[Button::ul], tw ? L"上傳資料" : L"上传资料");
    EXPECT_EQ(window.captions[Button::dl], tw ? L"下載資料" : L"下载资料");
    EXPECT_EQ(window.captions[Button::del], tw ? L"清除資料" : L"清除资料");
    EXPECT_EQ(window.captions[Button::sys], tw ? L"更新系統" : L"更新系统");
    EXPECT_EQ(window.button_left(Button::dl), kButtonStartLeft);
    // The first pass runs at 115200 and finds the terminal at once.
    EXPECT_EQ(window.timer_interval(), kFoundSignalInterval);
    // Closing the port and putting it back at 19200 lets the next language's pass again find the
    // terminal at once at 115200, as the expected timer interval shows.
    port.close();
    port.set_settings(kSettings19200);
  }
}

TEST_F(Form1Test, SecondInstanceLeavesTheFirstOnesOutcomeAlone) {
  for (const bool command_given : {false, true}) {
    SCOPED_TRACE(command_given ? "command word" : "interactive");
    // msg.txt already holds a result, which the second instance must not overwrite.
    dir.write("msg.txt", L"OK\r\n");
    window.boxes.clear();
    system.told_caller.clear();
    // Another instance counts as running, so Form_Load stops before doing anything else.
    system.twin_running = true;
    state.command_line = command_given ? L"DOWNLOAD" : L"";
    const auto status = run([&] { Form_Load(state); });
    ASSERT_EQ(status, ExitStatus::no_outcome);
    EXPECT_EQ(msg(), "OK\r\n");
    EXPECT_EQ(system.told_caller, std::vector<std::wstring>{L"重复执行!"});
    if (command_given) {
      // With a command word, the complaint goes only to the caller, so no box blocks the run.
      EXPECT_TRUE(window.boxes.empty()) << "an unattended run waits for nobody";
    } else {
      ASSERT_EQ(window.boxes.size(), 1u);
      EXPECT_EQ(window.boxes[0].text, L"重复执行!");
      EXPECT_EQ(window.boxes[0].title, L"错误讯息");
    }
  }
}

// When no outcome can be told through msg.txt, the exit status says so (3)
// and the reason goes to the caller's standard error.
TEST_F(Form1Test, NoWayToTellTheOutcomeEndsWithStatusThree) {
  // A command word makes the outcome due in msg.txt, which each block below makes impossible to
  // write.
  state.command_line = L"HELLO";
  {
    SCOPED_TRACE("program folder missing");
    // With the program folder absent, msg.txt cannot be created, and the search never starts, so
    // the terminal receives nothing.
    state.program_dir = dir.path() / "gone";
    EXPECT_EQ(run([&] { Form_Load(state); }), ExitStatus::no_outcome);
    ASSERT_EQ(system.told_caller.size(), 1u);
    EXPECT_NE(system.told_caller[0].find(L"No such file or directory"), std::wstring::npos);
    EXPECT_TRUE(terminal.received_bytes().empty());
    state.program_dir = dir.path();
  }
  {
    SCOPED_TRACE("msg.txt is a folder");
    system.told_caller.clear();
    // A folder named msg.txt stands where the file must go.
    std::filesystem::create_directory(dir.path() / "msg.txt");
    EXPECT_EQ(run([&] { Form_Load(state); }), ExitStatus::no_outcome);
    EXPECT_EQ(system.told_caller, std::vector<std::wstring>{L"msg.txt: Is a directory"});
    EXPECT_TRUE(terminal.received_bytes().empty());
    std::filesystem::remove(dir.path() / "msg.txt");
  }
  {
    SCOPED_TRACE("msg.txt cannot be written");
    system.told_caller.clear();
    {
      // With writes capped at 2 bytes, the four bytes of "OK\r\n" do not fit; the reason told to
      // the caller then carries the outcome itself.
      const FileSizeLimit limit(2);
      EXPECT_EQ(run([&] { exit_msg(state, L"OK"); }), ExitStatus::no_outcome);
    }
    EXPECT_EQ(msg(), "<none>");
    ASSERT_EQ(system.told_caller.size(), 1u);
    EXPECT_EQ(system.told_caller[0], L"msg.txt: File too large; outcome: OK");
  }
}

TEST_F(Form1Test, PcClockBefore2012) {
  // A date before 2012 fails the clock check.
  clock.set_time({2011, 5, 1, 8, 0, 0, 0});
  dir.write("msg.txt", L"OK\r\n");

  state.command_line = L"UPLOAD";
  // With a command word, the clock error goes to msg.txt in GBK, prefixed "Error: ", and no search
  // is made.
  ASSERT_EQ(run([&] { Form_Load(state); }), ExitStatus::error);
  EXPECT_EQ(msg(), encode(L"Error: 電腦時間錯誤!\r\n", CodePage::gbk));
  EXPECT_TRUE(terminal.received_bytes().empty()) << "no search";

  // Without a command word, start-up first removes the old msg.txt, so the error shows only in a
  // box.
  state.command_line.clear();
  ASSERT_EQ(run([&] { Form_Load(state); }), ExitStatus::no_outcome);
  EXPECT_EQ(msg(), "<none>") << "the old msg.txt went at start-up";
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].text, L"電腦時間錯誤!");
}

TEST_F(Form1Test, ReadCommandRunsBeforeTheClockCheckWithoutTerminal) {
  clock.set_time({2011, 5, 1, 8, 0, 0, 0});
  // "read 7" succeeds although the clock is wrong, and never touches the terminal.
  state.command_line = L"read 7";
  ASSERT_EQ(run([&] { Form_Load(state); }), ExitStatus::ok);
  EXPECT_EQ(msg(), "OK\r\n");
  EXPECT_TRUE(terminal.received_bytes().empty());
}

TEST_F(Form1Test, TimerSearchesAgainAndBlinksTheLabel) {
  window.set_timer_interval(300);
  // search_again makes the tick run another search pass as well as blink.
  state.form.search_again = true;
  kyrsim::Options at19200;
  at19200.speed = 19200;
  // This terminal answers only at 19200, so the tick finds it only if the pass changes speed.
  terminal = kyrsim::Terminal(at19200);
  port.set_settings(kSettings115200);  // the next pass runs at 19200
  const bool visible = window.label_visible();
  Timer1_Timer(state);
  // Each tick flips the label's visibility.
  EXPECT_EQ(window.label_visible(), !visible);
  EXPECT_EQ(window.timer_interval(), kFoundSignalInterval);

  // A tick without search_again only blinks.
  window.set_timer_interval(300);
  const auto bytes = terminal.received_bytes().size();
  Timer1_Timer(state);
  EXPECT_EQ(window.label_visible(), visible);
  EXPECT_EQ(terminal.received_bytes().size(), bytes);
}

// Pairs a command line with the msg.txt content expected after the first timer tick dispatches it.
struct DispatchCase {
  std::wstring command_line;
  std::string msg;
};

class DispatchTest : public Form1Test, public ::testing::WithParamInterface<DispatchCase> {};

// "UPLOAD " keeps its trailing blank and so, like "HELLO", names no operation; the run still ends
// with OK.
TEST_P(DispatchTest, WordsThatNameNoOperationEndWithOk) {
  state.command_line = GetParam().command_line;
  Form_Load(state);
  // ASSERT_TRUE fails if the tick returns without ending the program.
  const auto status = run([&] { Timer1_Timer(state); });
  ASSERT_TRUE(status);
  EXPECT_EQ(msg(), GetParam().msg);
  EXPECT_TRUE(button_shown(window, Button::dl)) << "the buttons were shown before the dispatch";
}

INSTANTIATE_TEST_SUITE_P(
    Form1, DispatchTest,
    ::testing::Values(DispatchCase{L"HELLO", "OK\r\n"}, DispatchCase{L"UPLOAD ", "OK\r\n"}));

// The command word's operation starts right after the buttons are shown:
// no window event may slip in between (a click would start a second one).
TEST_F(Form1Test, CommandWordIsDispatchedWithoutEventsAfterTheButtonsShow) {
  state.command_line = L"HELLO";
  Form_Load(state);
  bool events_with_buttons_shown = false;
  // Records whether any round of window events happens while the dl button is already shown.
  window.on_do_events = [&] { events_with_buttons_shown |= button_shown(window, Button::dl); };
  EXPECT_EQ(run([&] { Timer1_Timer(state); }), ExitStatus::ok);
  EXPECT_TRUE(button_shown(window, Button::dl));
  EXPECT_FALSE(events_with_buttons_shown);
}

// The tick that starts the speed change hides the status label first only
// in the older build.
TEST_F(Form1Test, FoundTickHidesTheLabelOnlyInTheOlderBuild) {
  for (const VariantProfile* profile : {&kCurrentBuild, &kOlderBuild}) {
    SCOPED_TRACE(std::string(profile->name));
    state.profile = *profile;
    // The found-signal interval makes this tick the one that starts the speed change.
    window.set_timer_interval(kFoundSignalInterval);
    window.set_label_visible(true);
    bool label_seen_during_speed_change = false;
    window.on_do_events = [&] { label_seen_during_speed_change |= window.label_visible(); };
    // Reopens port 2 at 115200 so that the tick's speed change starts from the speed the terminal
    // answers at.
    port.close();
    port.set_port_number(2);
    port.set_settings(kSettings115200);
    port.open();
    // The tick returns normally, with no program ending.
    EXPECT_EQ(run([&] { Timer1_Timer(state); }), std::nullopt);
    EXPECT_EQ(label_seen_during_speed_change, !profile->hides_label_when_found);
  }
}

TEST_F(Form1Test, ServiceCodeRevealsTheClearButtonUntilTheNextHide) {
  // The first answer carries a trailing blank and is refused, the second cancels the prompt, and
  // only the third opens service mode.
  window.answers = {L"482915736 ", std::nullopt, L"482915736"};
  Form_DblClick(state);
  Form_DblClick(state);
  EXPECT_FALSE(state.form.service_mode);
  EXPECT_FALSE(button_shown(window, Button::del));
  // Two prompts after two double-clicks: each one asks once.
  ASSERT_EQ(window.prompts.size(), 2u);
  EXPECT_EQ(window.prompts[0], L"|Serial number: ");

  Form_DblClick(state);
  EXPECT_TRUE(state.form.service_mode);
  EXPECT_TRUE(button_shown(window, Button::del));
  // bt_hide takes del away, and bt_dis brings it back while service_mode holds.
  bt_hide(state);
  EXPECT_FALSE(button_shown(window, Button::del));
  bt_dis(state);
  EXPECT_TRUE(button_shown(window, Button::del));
}

TEST_F(Form1Test, ClearButtonFollowsCltot) {
  // Only a CLTOT value of exactly 0, after blanks are trimmed and with names in any case, shows
  // the clear button; an empty value, 1 or 00 leaves it hidden.
  for (const auto& [content, shown] : std::vector<std::pair<std::wstring, bool>>{
           {L"[File]\r\nCLTOT = 0 \r\n", true}, {L"[file]\r\ncltot=0\r\n", true},
           {L"[File]\r\nCLTOT=1\r\n", false}, {L"[File]\r\nCLTOT=\r\n", false},
           {L"[File]\r\nCLTOT=00\r\n", false}}) {
    dir.write("ini/file.ini", content);
    // Without clearing the cache, the first pass's file.ini would answer for every case.
    state.settings.ini_cache.clear();  // as the next operation's start does
    bt_hide(state);
    bt_dis(state);
    EXPECT_EQ(button_shown(window, Button::del), shown) << to_utf8(content);
  }
}

TEST_F(Form1Test, ClickDuringAnOperationStartsNoSecondOne) {
  port.set_port_number(2);
  port.set_settings(kSettings115200);
  port.open();
  // link_up lets the click go straight to the operation without a search.
  state.form.link_up = true;
  Form1 form(state);
  // Two answers are ready, so a second operation would not stop for want of one; only one prompt
  // proves that it never started.
  window.answers = {L"740261", L"740261"};
  // Every round of events during the operation clicks del again.
  window.on_do_events = [&] { form.on_click(Button::del); };
  form.on_click(Button::del);
  EXPECT_EQ(window.prompts.size(), 1u);
  EXPECT_EQ(std::count(terminal.transcript().begin(), terminal.transcript().end(),
                       "HEX FXTOT 0 WW+ ! ECHO"),
            1);
}

TEST_F(Form1Test, ClosingWritesClose) {
  // Unloading the form ends the program with status close and writes CLOSE to msg.txt.
  ASSERT_EQ(run([&] { Form_Unload(state); }), ExitStatus::close);
  EXPECT_EQ(msg(), "CLOSE\r\n");
}

}  // namespace
}  // namespace kyr::testing

namespace kyr::testing {
namespace {

class Form1Leftovers : public Form1Test {
 protected:
  // The empty entry is the program folder itself.
  const std::vector<std::string> folders{"", "ini/", "data/", "data/download/", "data/bak/"};
  void leave_temporaries() {
    for (const std::string& folder : folders) {
      // The first name has the form start-up removes; the second does not, and must survive.
      dir.write(folder + ".termlink-00000000deadbeef.tmp", std::string_view("half a file"));
      dir.write(folder + "keep.termlink-1.tmp", std::string_view("a site's file"));
    }
  }
};

// A durable write cut off by a power cut leaves its temporary file behind:
// the next start removes it from every folder the program writes into, and
// nothing else.
TEST_F(Form1Leftovers, StartRemovesWhatAPowerCutLeft) {
  leave_temporaries();
  Form_Load(state);
  for (const std::string& folder : folders) {
    EXPECT_FALSE(dir.exists(folder + ".termlink-00000000deadbeef.tmp")) << folder;
    EXPECT_TRUE(dir.exists(folder + "keep.termlink-1.tmp")) << folder;
  }
}

// A second instance leaves them: they may be the running one's writes.
TEST_F(Form1Leftovers, SecondInstanceLeavesThemAlone) {
  leave_temporaries();
  system.twin_running = true;
  EXPECT_EQ(run([&] { Form_Load(state); }), ExitStatus::no_outcome);
  for (const std::string& folder : folders) EXPECT_TRUE(dir.exists(folder + ".termlink-00000000deadbeef.tmp"));
}

}  // namespace
}  // namespace kyr::testing
