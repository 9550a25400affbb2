// A SerialPort that reaches a Terminal model in the same process, on the
// program's Clock. Unit tests use it as the terminal on one port number.
//
// Bytes written reach the terminal at once, with the speed of the settings
// the port was opened with. input() hands over one piece of the terminal's
// output per call, so a reply the terminal splits arrives across several
// polls, as it would over a real line. wait_input() never blocks: with
// nothing waiting it sleeps on the Clock (virtual time in tests).
#pragma once

#include <deque>

#include "platform/clock.h"
#include "platform/serial_port.h"
#include "sim/model/terminal.h"

namespace kyrsim {

class MemoryPort : public kyr::SerialPort {
 public:
  // The terminal hangs on port `terminal_port`; every other number is absent.
  MemoryPort(Terminal& terminal, kyr::Clock& clock, int terminal_port);

  void set_port_number(int number) override;
  int port_number() const override;
  void set_settings(std::string_view settings) override;
  std::string settings() const override;
  void open() override;
  void close() override;
  bool is_open() const override;
  void output(std::string_view bytes) override;
  std::string input() override;
  void wait_input(std::chrono::milliseconds max) override;

  // Faults of the cable: from now on the open port fails (LinkLost).
  void unplug() { unplugged_ = true; }
  // How many times the port was opened successfully.
  int opens() const { return opens_; }

 private:
  Terminal& terminal_;
  kyr::Clock& clock_;
  int terminal_port_;
  int number_ = 1;
  std::string settings_{kyr::kSettings19200};
  bool open_ = false;
  bool unplugged_ = false;
  int opens_ = 0;
  int open_speed_ = 0;  // the speed the port was opened with
  std::deque<std::string> pending_;
};

}  // namespace kyrsim
