#include "shell/form1.h"

#include <exception>

#include "link/startup.h"
#include "platform/files.h"
#include "platform/text.h"
#include "session/display.h"
#include "shell/operations.h"
#include "session/shared.h"
#include "session/texts.h"

namespace kyr {

namespace {

constexpr int kSearchInterval = 300;
constexpr int kLangTaiwan = 1028;
constexpr int kFirstValidYear = 2012;

// Every operation reads its settings files afresh, whether a button or a
// command word started it.
void start_operation(State& state, const Operation& operation) {
  state.ini_cache.clear();
  operation.run(state);
}

bool starts_with_read(std::wstring_view command_line) {
  return command_line.size() >= 4 && iequals(command_line.substr(0, 4), L"READ");
}

}  // namespace

void Form_Load(State& state) {
  Window& window = state.io.window;
  System& system = state.io.system;

  state.lang_tw = system.default_language() == kLangTaiwan;
  state.code_page = code_page_for(state.lang_tw);
  state.rx_decoder.set_code_page(state.code_page);
  state.service_mode = false;

  if (system.another_instance_running()) {
    box_and_end(state, BoxIcon::critical, tr(state, texts::error_title),
                tr(state, texts::second_instance));
  }

  const std::filesystem::path msg = state.program_dir / "msg.txt";
  try {
    if (file_exists(msg)) delete_file(msg);
  } catch (const FileError&) {
    // A msg.txt that cannot go is overwritten by the outcome.
  }

  if (starts_with_read(state.command_line)) read_command(state);

  if (state.io.clock.now().year < kFirstValidYear) {
    fail(state, tr(state, texts::error_title), tr(state, texts::pc_clock_wrong));
  }

  window.set_title(kWindowStartTitle);
  window.set_label_text(tr(state, texts::searching));
  window.set_label_visible(true);
  window.set_button_caption(Button::ul, tr(state, texts::caption_ul));
  window.set_button_caption(Button::dl, tr(state, texts::caption_dl));
  window.set_button_caption(Button::del, tr(state, texts::caption_del));
  window.set_button_caption(Button::sys, tr(state, texts::caption_sys));
  for (Button button : kAllButtons) window.set_button_left(button, kButtonStartLeft);
  window.set_timer_interval(kSearchInterval);

  state.search_again = false;
  search_rtn(state);
}

void Timer1_Timer(State& state) {
  Window& window = state.io.window;
  if (window.timer_interval() == kFoundSignalInterval) {
    window.set_timer_interval(0);
    if (state.variant == Variant::older) window.set_label_visible(false);
    set_rtn(state);
    dispatch_command(state);
    return;
  }
  if (state.search_again) {
    state.search_again = false;
    search_rtn(state);
  }
  window.set_label_visible(!window.label_visible());
}

void Form_DblClick(State& state) {
  const auto answer = state.io.window.input_box(kServicePrompt, L"", L"");
  if (answer && *answer == kServiceCode) {
    state.service_mode = true;
    state.io.window.set_button_left(Button::del, kButtonShownLeft);
  }
}

void Form_Unload(State& state) { exit_msg(state, L"CLOSE"); }

void dispatch_command(State& state) {
  if (!state.command_given()) return;
  // Let the window show the buttons before the operation takes over.
  state.io.window.do_events();
  const std::wstring word = to_upper(state.command_line);
  for (const Operation& operation : operations()) {
    if (!operation.command_word.empty() && word == operation.command_word) {
      start_operation(state, operation);
      return;
    }
  }
  exit_msg(state, L"OK");
}

void Form1::on_timer() { Timer1_Timer(state_); }

void Form1::on_click(Button button) {
  // Waits inside an operation process window events; a click that arrives
  // then (clear data leaves its buttons shown) must not start a second
  // dialogue with the terminal in the middle of the first.
  if (operation_running_) return;
  for (const Operation& operation : operations()) {
    if (operation.button == button) {
      operation_running_ = true;
      start_operation(state_, operation);
      operation_running_ = false;
      return;
    }
  }
}

void Form1::on_double_click() { Form_DblClick(state_); }

void Form1::on_close() { Form_Unload(state_); }

int run_program(State& state) {
  Form1 form(state);
  state.io.window.set_events(&form);
  Form_Load(state);
  state.io.window.show();
  return state.io.window.run();
}

}  // namespace kyr
