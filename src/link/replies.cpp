#include "link/replies.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "platform/numbers.h"
#include "session/shared.h"
#include "session/texts.h"

namespace kyr {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kPollWait{5};
constexpr milliseconds kMinimumWait{10'000};

struct LinkLostSignal {};

// One poll. Throws LinkLostSignal when the port failed while open.
std::wstring poll(State& state) {
  SerialPort& port = state.io.MSComm1;
  try {
    if (!port.is_open()) {
      // A port that could not be reopened answers nothing: the wait runs out.
      state.io.clock.sleep(kPollWait);
      state.io.window.do_events();
      return {};
    }
    port.wait_input(kPollWait);
    state.io.window.do_events();
    return state.rx_decoder.feed(port.input());
  } catch (const LinkLost&) {
    throw LinkLostSignal{};
  }
}

// Polls until `done` says so; false when the wait ran out or the link failed.
template <typename Done>
bool poll_until(State& state, Done done) {
  const milliseconds start = state.io.clock.elapsed();
  try {
    for (int polls = 0; polls < kPollLimit || state.io.clock.elapsed() - start < kMinimumWait;
         ++polls) {
      if (done(poll(state))) return true;
    }
  } catch (const LinkLostSignal&) {
  }
  return false;
}

[[noreturn]] void link_lost_box(State& state) {
  box_and_end(state, BoxIcon::critical, tr(state, texts::error_title), tr(state, texts::link_lost));
}

// Collects rx_text through rec_data1 until its last character is `last`.
void collect_until(State& state, wchar_t last) {
  state.rx_text.clear();
  do {
    state.io.window.do_events();
    rec_data1(state);
  } while (state.rx_text.empty() || state.rx_text.back() != last);
}

}  // namespace

void send_line(State& state, std::wstring_view text) {
  std::string bytes = encode(text, state.code_page);
  bytes.push_back('\r');
  try {
    state.io.MSComm1.output(bytes);
  } catch (const LinkLost&) {
    // The port keeps failing; the reply wait that follows reports the loss.
  }
}

void rec_ok(State& state) {
  state.rx_text.clear();
  const bool acknowledged = poll_until(state, [&](const std::wstring& got) {
    state.rx_text += got;
    return state.rx_text.find(L'%') != std::wstring::npos;
  });
  if (!acknowledged) link_lost_box(state);
}

void rec_data1(State& state) {
  const bool got_data = poll_until(state, [&](const std::wstring& got) {
    state.rx_text += got;
    return !got.empty();
  });
  if (!got_data) {
    if (state.command_given()) exit_msg(state, L"Error: " + std::wstring(tr(state, texts::link_lost)));
    link_lost_box(state);
  }
}

void rec_data(State& state) { collect_until(state, L'\x01'); }

void rec_kyrid(State& state) {
  state.term_id = 0;
  collect_until(state, L'\r');
  state.term_id = number_value(state.rx_text);
}

void rec_flash(State& state) {
  state.flash_id = 0;
  collect_until(state, L'\r');
  const double value = round_half_even(number_value(state.rx_text));
  if (value >= std::numeric_limits<std::int16_t>::min() &&
      value <= std::numeric_limits<std::int16_t>::max()) {
    state.flash_id = static_cast<std::int16_t>(value);
  }
}

}  // namespace kyr
