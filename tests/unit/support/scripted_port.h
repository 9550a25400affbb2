// A serial port that hands out scripted reply pieces, one per read, for the
// receive procedures' tests where exact piece boundaries matter.
#pragma once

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
    if (pieces.empty()) return {};
    std::string piece = pieces.front();
    pieces.pop_front();
    return piece;
  }
  void wait_input(std::chrono::milliseconds max) override {
    if (lost) throw LinkLost("unplugged");
    if (pieces.empty() && endless.empty()) clock_.sleep(max);
  }

  std::deque<std::string> pieces;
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
