#include "link/replies.h"

#include <chrono>
#include <limits>
#include <string>

#include "platform/numbers.h"
#include "session/ending.h"
#include "session/texts.h"

namespace kyr {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kPollWait{5};
constexpr milliseconds kMinimumWait{10'000};

// The link time-out of one wait, however many polls and replies it spans.
class Deadline {
 public:
  explicit Deadline(const Clock& clock) : clock_(clock), start_(clock.elapsed()) {}
  bool passed() const { return polls_ >= kPollLimit && clock_.elapsed() - start_ >= kMinimumWait; }
  void count_poll() { ++polls_; }

 private:
  const Clock& clock_;
  milliseconds start_;
  int polls_ = 0;
};

// One poll: what arrived, decoded. A port that is not open or fails is a
// lost link: after the search nothing closes it on purpose. A LinkLost from
// the port goes to the frame, which says the same.
std::wstring poll(State& state, Deadline& deadline) {
  SerialPort& port = state.io.MSComm1;
  deadline.count_poll();
  if (!port.is_open()) link_lost(state);
  try {
    port.wait_input(kPollWait);
    state.io.window.do_events();
    return state.link.rx_decoder.feed(port.input());
  } catch (const PortError&) {
    link_lost(state);
  }
}

// Appends what arrives to rx_text until `done` says so; a lost link when the
// deadline passes first or the reply grows past any sensible size.
template <typename Done>
void receive_until(State& state, Deadline& deadline, Done done) {
  std::wstring& rx = state.link.rx_text;
  while (!deadline.passed()) {
    const std::wstring got = poll(state, deadline);
    rx += got;
    if (rx.size() > kMaxReply) link_lost(state);
    if (done(got)) return;
  }
  link_lost(state);
}

// Collects rx_text (emptied first) until its last character is `last`.
void collect_until(State& state, wchar_t last) {
  std::wstring& rx = state.link.rx_text;
  rx.clear();
  Deadline deadline(state.io.clock);
  receive_until(state, deadline, [&rx, last](const std::wstring&) {
    return !rx.empty() && rx.back() == last;
  });
}

// Writes the bytes; false when the port failed or is not open.
bool write_bytes_out(State& state, std::string_view bytes) {
  SerialPort& port = state.io.MSComm1;
  if (!port.is_open()) return false;
  try {
    port.output(bytes);
  } catch (const LinkLost&) {
    return false;
  } catch (const PortError&) {
    return false;
  }
  return true;
}

}  // namespace

void link_lost(const State& state) {
  throw OperationError{std::wstring(tr(state, texts::error_title)),
                       std::wstring(tr(state, texts::link_lost))};
}

bool write_line(State& state, std::wstring_view text) {
  std::string bytes = encode(text, state.code_page);
  bytes.push_back('\r');
  return write_bytes_out(state, bytes);
}

void send_line(State& state, std::wstring_view text) {
  if (!write_line(state, text)) link_lost(state);
}

void send_and_wait(State& state, std::wstring_view line) {
  send_line(state, line);
  rec_ok(state);
}

void send_and_pause(State& state, std::wstring_view line) {
  send_line(state, line);
  state.io.clock.sleep(kDefinitionPause);
}

bool write_block(State& state, std::string_view bytes) {
  std::string block(bytes);
  block.push_back('\0');
  return write_bytes_out(state, block);
}

void send_block(State& state, std::string_view bytes) {
  if (!write_block(state, bytes)) link_lost(state);
}

void rec_ok(State& state) {
  state.link.rx_text.clear();
  Deadline deadline(state.io.clock);
  // Only what just arrived can hold the first "%": a flood stays linear.
  receive_until(state, deadline, [](const std::wstring& got) {
    return got.find(L'%') != std::wstring::npos;
  });
}

void rec_data1(State& state) {
  Deadline deadline(state.io.clock);
  receive_until(state, deadline, [](const std::wstring& got) { return !got.empty(); });
}

void rec_data(State& state) {
  std::wstring& rx = state.link.rx_text;
  rx.clear();
  const Clock& clock = state.io.clock;
  Deadline deadline(clock);
  // A 01 that may be a record's own stands last, since this time.
  bool open_end = false;
  milliseconds open_end_since{0};
  receive_until(state, deadline, [&](const std::wstring& got) {
    if (!got.empty()) {
      open_end = false;
      if (rx.back() != L'\x01') return false;
      if (rx.size() == 1 || rx[rx.size() - 2] == L'\x02') return true;
      open_end = true;
      open_end_since = clock.elapsed();
      return false;
    }
    return open_end && clock.elapsed() - open_end_since >= kReplyGrace;
  });
}

void rec_kyrid(State& state) {
  state.link.term_id = 0;
  collect_until(state, L'\r');
  state.link.term_id = number_value(state.link.rx_text);
}

void rec_flash(State& state) {
  state.link.flash_id = 0;
  collect_until(state, L'\r');
  const double value = round_half_even(number_value(state.link.rx_text));
  if (value >= std::numeric_limits<std::int16_t>::min() &&
      value <= std::numeric_limits<std::int16_t>::max()) {
    state.link.flash_id = static_cast<std::int16_t>(value);
  }
}

}  // namespace kyr
