// A serial port that hands out scripted reply pieces, one per read, for the
// receive procedures' tests where exact piece boundaries matter; pieces
// scheduled on the clock arrive only at their time, as over a real line.
#pragma once

#include <algorithm>
#include <deque>
#include <string>

#include "platform/clock.h"
#include "platform/serial_port.h"
#include "session/state.h"
#include "fakes.h"

namespace kyr::testing {

class ScriptedPort : public SerialPort {
 public:
  explicit ScriptedPort(Clock& clock) : clock_(clock) {}

  void set_port_number(int n) override { number_ = n; }
  int port_number() const override { return number_; }
  void set_settings(std::string_view s) override { settings_ = s; }
  std::string settings() const override { return settings_; }
  void open() override { open_ = true; }
  void close() override { open_ = false; }
  bool is_open() const override { return open_; }
  void output(std::string_view bytes) override {
    if (lost) throw LinkLost("unplugged");
    sent += bytes;
  }
  std::string input() override {
    if (lost) throw LinkLost("unplugged");
    if (!endless.empty()) {
      clock_.sleep(std::chrono::milliseconds(1));
      return endless;
    }
    if (pieces.empty() && !scheduled.empty() && scheduled.front().at <= clock_.elapsed()) {
      pieces.push_back(scheduled.front().bytes);
      scheduled.pop_front();
    }
    if (pieces.empty()) return {};
    std::string piece = pieces.front();
    pieces.pop_front();
    return piece;
  }
  // Returns at once when a piece is there, at a scheduled piece's time when
  // it comes within `max`, else after `max`.
  void wait_input(std::chrono::milliseconds max) override {
    if (lost) throw LinkLost("unplugged");
    if (!pieces.empty() || !endless.empty()) return;
    if (!scheduled.empty()) max = std::clamp(scheduled.front().at - clock_.elapsed(), std::chrono::milliseconds(0), max);
    clock_.sleep(max);
  }

  // A piece that arrives at a time of the clock (Clock::elapsed), once the
  // pieces before it are read.
  struct Scheduled {
    std::chrono::milliseconds at;
    std::string bytes;
  };

  std::deque<std::string> pieces;
  std::deque<Scheduled> scheduled;
  // When set, every read brings this, after a millisecond: a terminal that
  // never stops sending.
  std::string endless;
  std::string sent;
  bool lost = false;

 private:
  Clock& clock_;
  int number_ = 1;
  std::string settings_{kSettings19200};
  bool open_ = true;
};

// The program on virtual time with a scripted port.
class ScriptedFixture : public DevicesFixture {
 protected:
  ScriptedFixture() { state.program_dir = dir.path(); }
  State& state_for_run() override { return state; }

  ScriptedPort port{clock};
  State state{Devices{window, port, clock, system, processes}};
};

}  // namespace kyr::testing
