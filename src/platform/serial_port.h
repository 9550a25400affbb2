// The serial port, as the program uses it: a port number, a settings text,
// open, close, output of bytes, input of everything received so far.
//
// Contracts:
// - Port numbers run from 1 to 256; which device a number means is the
//   implementation's business.
// - settings() is "19200,n,8,1" or "115200,n,8,1" (speed, parity, data bits,
//   stop bits); a new port starts with "19200,n,8,1". Settings changed while
//   open take effect on the next open.
// - open() fails at once with PortError for a missing port or one that another
//   program holds; it never waits for the device.
// - output() writes the bytes and returns; nothing waits for them to leave.
// - input() returns every byte received since the last call, possibly none,
//   and never waits.
// - wait_input(max) returns as soon as input is available, or after max.
// - A port that fails while open (the adapter unplugged: a read error or end
//   of file) throws LinkLost from input(), output() or wait_input().
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kyr {

class PortError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LinkLost : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kSettings19200 = "19200,n,8,1";
inline constexpr std::string_view kSettings115200 = "115200,n,8,1";

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  virtual void set_port_number(int number) = 0;
  virtual int port_number() const = 0;
  virtual void set_settings(std::string_view settings) = 0;
  virtual std::string settings() const = 0;

  virtual void open() = 0;
  virtual void close() = 0;
  virtual bool is_open() const = 0;

  virtual void output(std::string_view bytes) = 0;
  virtual std::string input() = 0;
  virtual void wait_input(std::chrono::milliseconds max) = 0;
};

// The speed of a settings text ("115200,n,8,1" gives 115200); 0 when unreadable.
int settings_speed(std::string_view settings);

}  // namespace kyr
