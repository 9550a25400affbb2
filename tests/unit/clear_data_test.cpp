#include "link/clear_data.h"

#include <gtest/gtest.h>

#include "link/replies.h"
#include "shell/form1.h"
#include "shell/operations.h"
#include "support/fakes.h"

namespace kyr::testing {
namespace {

using Lines = std::vector<std::string>;

const Lines kClearLines300 = {"HEX FXTOT 0 WW+ ! ECHO", "FXD12 300000 WW ! ECHO"};

// The terminal on port 2 at the port's default speed, link open, holding
// records that clearing must remove.
class ClearDataTest : public ProgramFixture {
 protected:
  ClearDataTest() {
    port.set_port_number(2);
    port.open();
    terminal.add_record("1\x03" "A\x02");
    for (Button button : kAllButtons) window.set_button_left(button, kButtonShownLeft);
    window.set_label_visible(false);
    state.form.link_up = true;
  }

  // A click on del, through the frame that shows what it returns.
  void clear() { run_operation(state, *operation_for(Button::del), Start::button); }
  bool cleared() const { return terminal.records().empty(); }
};

struct AnswerCase {
  std::optional<std::wstring> answer;  // nullopt: the box was cancelled
  bool clears;
};

class ClearDataAnswer : public ClearDataTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ClearDataAnswer, OnlyTheExactCodeClears) {
  window.answers = {GetParam().answer};
  clear();
  const bool clears = GetParam().clears;
  EXPECT_EQ(window.prompts.size(), 1u);
  EXPECT_EQ(terminal.transcript(), clears ? kClearLines300 : Lines{});
  EXPECT_EQ(cleared(), clears);
  EXPECT_EQ(window.boxes.size(), clears ? 1u : 0u);
}

// The code has no letters, so upper-casing the answer can never make another
// answer match.
INSTANTIATE_TEST_SUITE_P(Answers, ClearDataAnswer,
                         ::testing::Values(AnswerCase{L"740261", true},
                                           AnswerCase{std::nullopt, false},
                                           AnswerCase{L"", false},
                                           AnswerCase{L"740260", false},
                                           AnswerCase{L"740261 ", false},
                                           AnswerCase{L" 740261", false},
                                           AnswerCase{L"7402610", false}));

// Clear data has no command word: even told that nobody is at the screen,
// it asks for the code.
TEST_F(ClearDataTest, AlwaysAsksForTheCode) {
  del_Click(state, RunContext{.unattended = true});
  EXPECT_EQ(window.prompts.size(), 1u);
  EXPECT_TRUE(terminal.transcript().empty());
}

// A click on del counts only when the terminal is started and nothing else
// runs: otherwise the clear lines would cut into another dialogue (the
// search, the start-up exchange, an operation or a command word's run).
struct MomentCase {
  std::string name;
  bool link_up;
  bool busy;
  std::wstring command_line;
  bool clears;
};

TEST_F(ClearDataTest, ClickActsOnlyAtASafeMoment) {
  const std::vector<MomentCase> cases = {
      {"ready", true, false, L"", true},
      {"searching or starting up", false, false, L"", false},
      {"an operation runs", true, true, L"", false},
      {"a command word runs", true, false, L"DOWNLOAD", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    terminal.add_record("1\x03" "A\x02");
    const std::size_t lines_before = terminal.transcript().size();
    state.form.link_up = c.link_up;
    state.form.busy = c.busy;
    state.command_line = c.command_line;
    window.prompts.clear();
    window.answers = {L"740261"};
    Form1 form(state);
    EXPECT_EQ(run([&] { form.on_click(Button::del); }), std::nullopt);
    EXPECT_EQ(cleared(), c.clears);
    EXPECT_EQ(window.prompts.size(), c.clears ? 1u : 0u);
    EXPECT_EQ(terminal.transcript().size() - lines_before, c.clears ? 2u : 0u);
  }
}

struct FlashCase {
  const VariantProfile* profile;
  std::int16_t flash_id;
  std::string line;
  std::int64_t data_area;
};

TEST_F(ClearDataTest, DataAreaFollowsTheFlashType) {
  const std::vector<FlashCase> cases = {
      {&kCurrentBuild, 8, "FXD12 700000 WW ! ECHO", 0x700000},
      {&kCurrentBuild, 0, "FXD12 300000 WW ! ECHO", 0x300000},
      {&kCurrentBuild, 9, "FXD12 300000 WW ! ECHO", 0x300000},
      {&kOlderBuild, 8, "FXD12 300000 WW ! ECHO", 0x300000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line + " flash " + std::to_string(c.flash_id) + " " + std::string(c.profile->name));
    state.profile = *c.profile;
    state.link.flash_id = c.flash_id;
    window.answers = {L"740261"};
    clear();
    EXPECT_EQ(terminal.transcript().back(), c.line);
    EXPECT_EQ(terminal.data_area(), c.data_area);
  }
}

TEST_F(ClearDataTest, DownloadSendsThePairWithoutSettingTheBase) {
  send_line(state, L"HEX ECHO");
  rec_ok(state);
  clear_terminal_data(state, NumberBase::already_hex);
  EXPECT_EQ(terminal.transcript(),
            (Lines{"HEX ECHO", "FXTOT 0 WW+ ! ECHO", "FXD12 300000 WW ! ECHO"}));
  EXPECT_TRUE(cleared());
  EXPECT_EQ(terminal.data_area(), 0x300000);
}

struct LanguageCase {
  bool lang_tw;
  std::wstring prompt;  // title|question, as the fake window records it
  std::wstring status;
  std::wstring done_title;
  std::wstring done_text;
};

TEST_F(ClearDataTest, TextsInBothLanguages) {
  const std::vector<LanguageCase> cases = {
      {false, L"清除资料|确定清除资料? (确定资料已下载完成再清除) [740261]", L"资料清除中......",
       L"提示讯息", L"清除资料完成!"},
      {true, L"清除資料|確定清除資料? (確定資料已下載完成再清除) [740261]", L"資料清除中......",
       L"提示訊息", L"清除資料完成!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang_tw ? "lang_tw" : "simplified");
    state.lang_tw = c.lang_tw;
    window.prompts.clear();
    window.boxes.clear();
    window.answers = {L"740261"};
    // What the window shows while the terminal is being cleared.
    std::wstring shown_status;
    window.on_do_events = [&] {
      if (window.label_visible()) shown_status = window.label_text();
    };
    const auto buttons_before = window.lefts;
    clear();
    window.on_do_events = nullptr;

    ASSERT_EQ(window.prompts.size(), 1u);
    EXPECT_EQ(window.prompts[0], c.prompt);
    EXPECT_EQ(shown_status, c.status);
    EXPECT_FALSE(window.label_visible()) << "the label hides again when done";
    EXPECT_EQ(window.lefts, buttons_before) << "the buttons stay as they are";
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].icon, BoxIcon::information);
    EXPECT_EQ(window.boxes[0].title, c.done_title);
    EXPECT_EQ(window.boxes[0].text, c.done_text);
  }
}

TEST_F(ClearDataTest, TheDelButtonStartsIt) {
  Form1 form(state);
  window.answers = {L"740261"};
  form.on_click(Button::del);
  EXPECT_EQ(terminal.transcript(), kClearLines300);
}

TEST_F(ClearDataTest, NoCommandWordStartsIt) {
  for (const wchar_t* line : {L"DEL", L"del"}) {
    state.command_line = line;
    EXPECT_EQ(run([&] { dispatch_command(state); }), ExitStatus::ok);
  }
  EXPECT_TRUE(terminal.transcript().empty());
  EXPECT_TRUE(window.prompts.empty());
}

}  // namespace
}  // namespace kyr::testing
