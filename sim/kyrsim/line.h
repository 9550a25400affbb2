// The line kyrsim serves the terminal on: a pseudo-terminal whose slave the
// PC opens like a serial port, or a real serial device.
//
// On a pty there is no line speed: the PC's speed is only the slave's termios
// setting, which we read to decide whether the terminal "hears" the bytes. We
// keep a descriptor of the slave open for our whole life, so that the PC
// closing and reopening it (on every probe and on the speed change) never
// hangs up the master and the termios settings survive in between.
#pragma once

#include <string>
#include <vector>

#include "sim/model/sent_speed.h"

namespace kyrsim {

class Line {
 public:
  // A new pty in raw mode; throws std::runtime_error. The slave starts at a
  // speed the PC never uses (see server.cpp, the speed rule).
  static Line open_pty();
  // A serial device in raw mode, 8N1, at `speed`; throws std::runtime_error.
  static Line open_device(const std::string& path, int speed);

  Line(Line&& other) noexcept;
  Line& operator=(Line&&) = delete;
  Line(const Line&) = delete;
  ~Line();

  // The descriptor to read from and write to (non-blocking).
  int fd() const { return io_fd_; }
  // The path the PC opens.
  const std::string& path() const { return path_; }
  bool is_pty() const { return slave_fd_ >= 0; }

  // The speed the PC's port is set to now, or 0 when it cannot be known (on
  // a real device the hardware itself garbles bytes sent at another speed).
  int pc_speed() const;
  // A real device switches its own speed with the terminal; a pty has none.
  void follow_speed(int speed);

  // The kernel's reports of the PC opening and writing the pty slave (see
  // sim/model/sent_speed.h): a descriptor to wait on, -1 when there is none
  // (a real device, or no file events on this system).
  int event_fd() const { return event_fd_; }
  // Appends the events reported since the last call; false when some were
  // lost.
  bool drain_events(std::vector<SlaveEvent>& events);

 private:
  Line(int io_fd, int slave_fd, std::string path);

  int io_fd_ = -1;
  int slave_fd_ = -1;
  int event_fd_ = -1;
  std::string path_;
  int device_speed_ = 0;
};

}  // namespace kyrsim
