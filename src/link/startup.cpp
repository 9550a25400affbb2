#include "link/startup.h"

#include <chrono>
#include <cstdio>

#include "link/replies.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "session/display.h"
#include "session/shared.h"
#include "session/texts.h"

namespace kyr {

namespace {

using std::chrono::milliseconds;

// What the terminal keeps a number in: a signed 32-bit cell.
constexpr double kCellMin = -2147483648.0;
constexpr double kCellMax = 2147483647.0;

void close_quietly(SerialPort& port) {
  try {
    port.close();
  } catch (const PortError&) {
  } catch (const LinkLost&) {
  }
}

// One probe of the port that is open: true when "%" came back.
bool probe(State& state) {
  SerialPort& port = state.io.MSComm1;
  Clock& clock = state.io.clock;
  write_line(state, L"ECHO");
  clock.sleep(milliseconds(30));
  write_line(state, L"ECHO");
  clock.sleep(milliseconds(30));
  state.link.rx_text.clear();
  clock.sleep(milliseconds(100));
  try {
    state.link.rx_text = decode(port.input(), state.code_page);
  } catch (const PortError&) {
    return false;
  } catch (const LinkLost&) {
    return false;
  }
  return state.link.rx_text.find(L'%') != std::wstring::npos;
}

// A number the terminal is to store must fit its cell; anything else is
// refused before it is sent.
void require_cell(const State& state, double value, std::wstring_view what) {
  if (value >= kCellMin && value <= kCellMax) return;
  throw OperationError{std::wstring(tr(state, texts::error_title)),
                       tr_format(state, texts::value_out_of_range, what, decimal_text(value))};
}

void pass_link_options(State& state) {
  const std::filesystem::path zol = state.program_path(L"zol.ini");
  if (!file_exists(zol)) return;
  const double wifi = number_value(read_ini(state, zol, L"System", L"WIFI", L""));
  const double link = number_value(read_ini(state, zol, L"System", L"LINK", L""));
  require_cell(state, wifi, L"zol.ini WIFI");
  require_cell(state, link, L"zol.ini LINK");
  send_line(state, decimal_text(wifi) + L" " + decimal_text(link) + L" LINK ECHO");
  rec_ok(state);
}

// Gives a terminal without an id the counter's next one. The counter moves
// on durably before the id is written, so that a counter that cannot be
// written never hands one id to two terminals.
void assign_id(State& state, RememberedFailure& failure) {
  const std::filesystem::path counter = id_counter_path(state);
  if (!file_exists(counter)) return;
  LinkState& link = state.link;
  failure.run([&] {
    link.next_id = number_value(trim(load_text(state, counter)));
    if (!(link.next_id > kLowestAssignableId)) delete_file(counter);
  });
  failure.forget();
  if (link.term_id != -1 || !(link.next_id > kLowestAssignableId)) return;

  require_cell(state, link.next_id, text_of(counter.filename()));
  const double id = link.next_id;
  bool advanced = false;
  failure.run([&] {
    save_text(state, counter, decimal_text(id + 1) + L"\r\n");
    advanced = true;
  });
  if (!advanced) return;
  link.next_id = id + 1;
  link.term_id = id;
  send_line(state, L"FBUFFF " + hex_text(static_cast<std::int64_t>(id)) + L" FBUF ! " +
                       std::wstring(state.profile.id_page) + L" 4K>FLASH ECHO");
  rec_ok(state);
}

// The start-up exchange after the speed change: id, link options, flash
// type, clock, id assignment. A failing port or file operation does not stop
// it; the last one is reported at the end.
void start_terminal(State& state) {
  RememberedFailure failure(state);
  SerialPort& port = state.io.MSComm1;
  Clock& clock = state.io.clock;

  failure.run([&port] { port.input(); });
  send_line(state, L"1 'E ! DECIMAL ID . HEX D TX! 'E0");
  clock.sleep(state.profile.id_wait);
  rec_kyrid(state);

  if (state.profile.link_options) pass_link_options(state);
  if (state.profile.flash_type) {
    send_line(state, L"1 'E ! DECIMAL FLASHID . 'E0 HEX D TX!");
    clock.sleep(milliseconds(300));
    rec_flash(state);
  }

  send_line(state, clock_line(clock.now()));
  rec_ok(state);

  assign_id(state, failure);
  failure.report(kRuntimeErrorTitle);
}

}  // namespace

std::wstring clock_line(const LocalTime& t) {
  wchar_t line[96];
  std::swprintf(line, std::size(line), L"DECIMAL %04d %02d %02d %02d %02d %02d %d RTC HEX ECHO",
                t.year, t.month, t.day, t.hour, t.minute, t.second, t.weekday);
  return line;
}

std::filesystem::path id_counter_path(const State& state) {
  return state.program_path(L"!@@)$!!$$.txt");
}

void search_rtn(State& state) {
  SerialPort& port = state.io.MSComm1;
  close_quietly(port);
  port.set_settings(port.settings() == kSettings19200 ? kSettings115200 : kSettings19200);
  for (int number = 1; number <= 256; ++number) {
    state.io.window.do_events();
    try {
      port.set_port_number(number);
      port.open();
    } catch (const PortError&) {
      continue;
    }
    if (probe(state)) {
      caption_msg(state);
      state.io.window.set_timer_interval(kFoundSignalInterval);
      return;
    }
    close_quietly(port);
  }
  state.form.search_again = true;
}

void set_rtn(State& state, const RunContext& run) {
  SerialPort& port = state.io.MSComm1;
  // Whether it left is told by the acknowledgement at the new speed.
  write_line(state, L"U0115200");
  try {
    port.close();
    port.set_settings(kSettings115200);
    port.open();
  } catch (const PortError&) {
    // A port that did not reopen is found out by the line below: the link
    // is lost.
  } catch (const LinkLost&) {
  }
  state.io.clock.sleep(milliseconds(300));
  send_line(state, L"THOME 9 TBMP TMSGCLS TLINK ECHO");
  rec_ok(state);

  if (state.link.rx_text.empty() || state.link.rx_text.front() != L'%') {
    throw OperationError{std::wstring(tr(state, texts::error_title)),
                         std::wstring(tr(state, texts::speed_change_failed))};
  }
  if (!run.unattended) caption_msg(state);
  init_rtn(state, run);
}

void init_rtn(State& state, const RunContext& run) {
  if (!read_ini(state, state.program_path(L"ini/sys.ini"), L"System", L"YEAR", L"").empty()) {
    start_terminal(state);
    state.link.reads_hex = true;
  }
  state.form.link_up = true;
  if (!state.profile.buttons_for_command_word && run.unattended) return;
  state.io.window.set_label_visible(false);
  bt_dis(state);
}

}  // namespace kyr
