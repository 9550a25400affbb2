/*
 * Connects a kyr::SerialPort to an in-process Terminal: output() passes bytes straight to
 * receive() at the speed taken from the settings at open, and input() drains the terminal's output
 * into a queue and returns the front piece. The port works only when its number equals the
 * terminal's and it is not unplugged. After unplugging, every output, input or wait_input throws
 * LinkLost.
 */
#include "sim/model/memory_port.h"

#include <string>

namespace kyrsim {

MemoryPort::MemoryPort(Terminal& terminal, kyr::Clock& clock, int terminal_port)
    : terminal_(terminal), clock_(clock), terminal_port_(terminal_port) {}

void MemoryPort::set_port_number(int number) { number_ = number; }
int MemoryPort::port_number() const { return number_; }
void MemoryPort::set_settings(std::string_view settings) { settings_ = std::string(settings); }
std::string MemoryPort::settings() const { return settings_; }

void MemoryPort::open() {
  if (open_) throw kyr::PortError("port " + std::to_string(number_) + " is already open");
  if (number_ != terminal_port_ || unplugged_) {
    throw kyr::PortError("port " + std::to_string(number_) + " does not exist");
  }
  // What the terminal sent while nobody listened is lost, as on a real line.
  terminal_.take_output();
  pending_.clear();
  // The speed is fixed here; set_settings on an open port takes effect only at the next open.
  open_speed_ = kyr::settings_speed(settings_);
  open_ = true;
  ++opens_;
}

void MemoryPort::close() {
  open_ = false;
  pending_.clear();
}

bool MemoryPort::is_open() const { return open_; }

void MemoryPort::output(std::string_view bytes) {
  if (unplugged_) throw kyr::LinkLost("port " + std::to_string(number_) + ": the device was removed");
  if (!open_) throw kyr::PortError("port " + std::to_string(number_) + " is not open");
  terminal_.receive(bytes, open_speed_);
}

std::string MemoryPort::input() {
  if (unplugged_) throw kyr::LinkLost("port " + std::to_string(number_) + ": the device was removed");
  if (!open_) throw kyr::PortError("port " + std::to_string(number_) + " is not open");
  for (std::string& piece : terminal_.take_output()) pending_.push_back(std::move(piece));
  if (pending_.empty()) return {};
  std::string piece = std::move(pending_.front());
  pending_.pop_front();
  return piece;
}

void MemoryPort::wait_input(std::chrono::milliseconds max) {
  if (unplugged_) throw kyr::LinkLost("port " + std::to_string(number_) + ": the device was removed");
  // With nothing waiting, or with the port closed, it sleeps the whole max rather than waking when
  // output appears.
  if (open_ && (!pending_.empty() || terminal_.has_output())) return;
  clock_.sleep(max);
}

}  // namespace kyrsim
