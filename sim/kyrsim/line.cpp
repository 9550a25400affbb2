/*
 * Opens the line kyrsim serves on, either a new pseudo-terminal or a serial device, and sets it to
 * raw 8N1 at a speed looked up in a fixed table. On a pty the object also keeps its own descriptor
 * of the slave, whose output speed pc_speed reads. It also keeps an inotify descriptor on the
 * slave path, whose open and modify events drain_events turns into SlaveEvent values. On a device
 * the speed lives in device_speed_, and follow_speed re-sets the port when the terminal switches.
 * Moving clears the source's descriptors to -1, so the destructor closes each one once.
 */
#include "sim/kyrsim/line.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace kyrsim {

namespace {

struct SpeedCode {
  int bits_per_second;
  speed_t code;
};

constexpr SpeedCode kSpeeds[] = {
    {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

speed_t speed_code(int bits_per_second) {
  for (const SpeedCode& s : kSpeeds) {
    if (s.bits_per_second == bits_per_second) return s.code;
  }
  throw std::runtime_error("unsupported speed " + std::to_string(bits_per_second));
}

// The reverse lookup returns -1 instead of throwing, because the slave's speed is whatever the PC
// set.
int speed_value(speed_t code) {
  for (const SpeedCode& s : kSpeeds) {
    if (s.code == code) return s.bits_per_second;
  }
  return -1;  // a speed the terminal never listens at
}

constexpr int kUnheardSpeed = 9600;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void set_raw(int fd, int speed, const std::string& what) {
  termios line{};
  if (::tcgetattr(fd, &line) != 0) fail(what);
  ::cfmakeraw(&line);
  // The size, parity, two-stop-bit and flow control bits are cleared before CS8 is set, so the
  // result is 8N1 whatever the port had before; CLOCAL ignores the modem control lines and CREAD
  // enables the receiver.
  line.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  line.c_cflag |= CS8 | CLOCAL | CREAD;
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  ::cfsetispeed(&line, speed_code(speed));
  ::cfsetospeed(&line, speed_code(speed));
  if (::tcsetattr(fd, TCSANOW, &line) != 0) fail(what);
}

}  // namespace

Line::Line(int io_fd, int slave_fd, std::string path)
    : io_fd_(io_fd), slave_fd_(slave_fd), path_(std::move(path)) {}

Line::Line(Line&& other) noexcept
    : io_fd_(std::exchange(other.io_fd_, -1)),
      slave_fd_(std::exchange(other.slave_fd_, -1)),
      event_fd_(std::exchange(other.event_fd_, -1)),
      path_(std::move(other.path_)),
      device_speed_(other.device_speed_) {}

Line::~Line() {
  if (event_fd_ >= 0) ::close(event_fd_);
  if (slave_fd_ >= 0) ::close(slave_fd_);
  if (io_fd_ >= 0) ::close(io_fd_);
}

Line Line::open_pty() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0) fail("posix_openpt");
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    // errno is saved around close so that fail reports the grantpt or unlockpt error rather than
    // one from close.
    const int error = errno;
    ::close(master);
    errno = error;
    fail("pty setup");
  }
  const char* name = ::ptsname(master);
  if (name == nullptr) {
    const int error = errno;
    ::close(master);
    errno = error;
    fail("ptsname");
  }
  // The Line is built before the slave is opened, so a throw from that open or from set_raw lets
  // its destructor close the master.
  Line line(master, -1, name);
  line.slave_fd_ = ::open(line.path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (line.slave_fd_ < 0) fail(line.path_);
  // Raw, so that nothing the PC writes is echoed back or rewritten before the
  // PC gets to set raw mode itself. The speed is one the terminal never
  // listens at, so that the PC's first speed setting always shows as a
  // change from a speed that could not have been heard.
  set_raw(line.slave_fd_, kUnheardSpeed, line.path_);
  // Watched only after our own open, so every open reported is the PC's.
  line.event_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // A failed inotify_init1 or watch is not fatal: event_fd_ stays -1 and the server falls back to
  // sampling speeds.
  if (line.event_fd_ >= 0 && ::inotify_add_watch(line.event_fd_, line.path_.c_str(), IN_OPEN | IN_MODIFY) < 0) {
    ::close(line.event_fd_);
    line.event_fd_ = -1;
  }
  return line;
}

Line Line::open_device(const std::string& path, int speed) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fail(path);
  // The wrapper exists before set_raw for the same reason: a throw there closes fd through the
  // destructor.
  Line line(fd, -1, path);
  set_raw(fd, speed, path);
  line.device_speed_ = speed;
  ::tcflush(fd, TCIOFLUSH);
  return line;
}

int Line::pc_speed() const {
  // A device has no slave to read, so 0 means the speed cannot be known; -1 means tcgetattr failed
  // or the code is not in kSpeeds.
  if (slave_fd_ < 0) return 0;
  termios line{};
  if (::tcgetattr(slave_fd_, &line) != 0) return -1;
  return speed_value(::cfgetospeed(&line));
}

bool Line::drain_events(std::vector<SlaveEvent>& events) {
  if (event_fd_ < 0) return true;
  bool complete = true;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(event_fd_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return complete;
    // Each record is a fixed header followed by event.len name bytes, so the offset advances by
    // both; the loop stops once a whole header no longer fits in what was read.
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= count;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      // An overflow makes the call return false but still keeps what did arrive; an event carrying
      // both bits appends opened before wrote.
      if (event.mask & IN_Q_OVERFLOW) complete = false;
      if (event.mask & IN_OPEN) events.push_back(SlaveEvent::opened);
      if (event.mask & IN_MODIFY) events.push_back(SlaveEvent::wrote);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
}

void Line::follow_speed(int speed) {
  // For example, a device moving from 19200 to 115200 passes this check, while a pty returns at
  // once.
  if (slave_fd_ >= 0 || speed == device_speed_) return;
  // Let what the terminal sent at the old speed leave first.
  ::tcdrain(io_fd_);
  set_raw(io_fd_, speed, path_);
  device_speed_ = speed;
}

}  // namespace kyrsim
