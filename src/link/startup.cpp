#include "link/startup.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>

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

std::wstring description_of(const std::exception& e) { return from_utf8(e.what()); }

void close_quietly(SerialPort& port) {
  try {
    port.close();
  } catch (const std::exception&) {
  }
}

// One probe of the port that is open: true when "%" came back.
bool probe(State& state) {
  SerialPort& port = state.io.MSComm1;
  Clock& clock = state.io.clock;
  try {
    send_line(state, L"ECHO");
    clock.sleep(milliseconds(30));
    send_line(state, L"ECHO");
    clock.sleep(milliseconds(30));
    state.rx_text.clear();
    clock.sleep(milliseconds(100));
    state.rx_text = decode(port.input(), state.code_page);
  } catch (const std::exception&) {
    return false;
  }
  return state.rx_text.find(L'%') != std::wstring::npos;
}

// Steps 2 to 6 of the start-up: id, link options, flash type, clock, id
// assignment. Returns the description of the last failure to report.
std::optional<std::wstring> start_terminal(State& state) {
  std::optional<std::wstring> failure;
  SerialPort& port = state.io.MSComm1;
  Clock& clock = state.io.clock;
  const bool older = state.variant == Variant::older;

  // Id.
  try {
    port.input();
  } catch (const std::exception& e) {
    failure = description_of(e);
  }
  send_line(state, L"1 'E ! DECIMAL ID . HEX D TX! 'E0");
  clock.sleep(milliseconds(older ? 100 : 300));
  rec_kyrid(state);

  if (!older) {
    // Link options.
    const std::filesystem::path zol = state.program_path(L"zol.ini");
    if (file_exists(zol)) {
      state.ini_path = zol;
      const double wifi = number_value(read_ini(state, L"System", L"WIFI", L""));
      const double link = number_value(read_ini(state, L"System", L"LINK", L""));
      send_line(state, decimal_text(wifi) + L" " + decimal_text(link) + L" LINK ECHO");
      rec_ok(state);
    }
    // Flash type.
    send_line(state, L"1 'E ! DECIMAL FLASHID . 'E0 HEX D TX!");
    clock.sleep(milliseconds(300));
    rec_flash(state);
  }

  // Clock.
  send_line(state, clock_line(clock.now()));
  rec_ok(state);

  // Id assignment from the counter file.
  const std::filesystem::path counter = id_counter_path(state);
  if (file_exists(counter)) {
    try {
      state.next_id = number_value(trim(load_text(state, counter)));
      if (!(state.next_id > kLowestAssignableId)) delete_file(counter);
    } catch (const std::exception& e) {
      failure = description_of(e);
    }
    failure.reset();
    if (state.term_id == -1 && state.next_id > kLowestAssignableId) {
      state.term_id = state.next_id;
      const std::wstring address = older ? L"C4000" : L"FF000";
      send_line(state, L"FBUFFF " + hex_text(static_cast<std::int64_t>(state.term_id)) +
                           L" FBUF ! " + address + L" 4K>FLASH ECHO");
      rec_ok(state);
      state.next_id += 1;
      try {
        save_text(state, counter, decimal_text(state.next_id) + L"\r\n");
      } catch (const std::exception& e) {
        failure = description_of(e);
      }
    }
  }
  return failure;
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
    } catch (const std::exception&) {
      continue;
    }
    if (probe(state)) {
      caption_msg(state);
      state.io.window.set_timer_interval(kFoundSignalInterval);
      return;
    }
    close_quietly(port);
  }
  state.search_again = true;
}

void set_rtn(State& state) {
  SerialPort& port = state.io.MSComm1;
  try {
    send_line(state, L"U0115200");
    port.close();
    port.set_settings(kSettings115200);
    port.open();
  } catch (const std::exception&) {
    // The wait for the acknowledgement below tells whether the link came up.
  }
  state.io.clock.sleep(milliseconds(300));
  send_line(state, L"THOME 9 TBMP TMSGCLS TLINK ECHO");
  rec_ok(state);

  if (state.rx_text.empty() || state.rx_text.front() != L'%') {
    fail(state, tr(state, texts::error_title), tr(state, texts::speed_change_failed));
  }
  if (!state.command_given()) caption_msg(state);
  init_rtn(state);
}

void init_rtn(State& state) {
  state.ini_path = state.program_path(L"ini/sys.ini");
  if (!read_ini(state, L"System", L"YEAR", L"").empty()) {
    if (std::optional<std::wstring> failure = start_terminal(state)) {
      fail(state, kRuntimeErrorTitle, *failure);
    }
  }
  if (state.variant == Variant::older && state.command_given()) return;
  state.io.window.set_label_visible(false);
  bt_dis(state);
}

}  // namespace kyr
