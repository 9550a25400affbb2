// The serial port on termios; how it works is told in posix_platform.h.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>
#include <system_error>

#ifdef __linux__
#include <linux/serial.h>
#endif

#include "platform/posix/posix_platform.h"

namespace kyr {
namespace {

constexpr int kMaxPortNumber = 256;
// How long output may find the device taking nothing before the link counts
// as lost. At 19200 bit/s the kernel's buffer frees room every few ms.
constexpr int kOutputStallMs = 5000;

std::string system_text(int error) { return std::generic_category().message(error); }

// The termios speed of a settings text, and whether the rest of it is the
// only framing this port speaks (no parity, 8 data bits, 1 stop bit).
speed_t line_speed(std::string_view settings) {
  const std::size_t comma = settings.find(',');
  std::string framing(comma == std::string_view::npos ? std::string_view() : settings.substr(comma + 1));
  std::transform(framing.begin(), framing.end(), framing.begin(), [](unsigned char c) { return std::tolower(c); });
  if (framing != "n,8,1") return B0;
  switch (settings_speed(settings)) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
  }
}

// The parts of termios that make the line what we asked for; a device that
// reads any of them back differently did not take the settings.
bool same_line(const termios& want, const termios& got) {
  constexpr tcflag_t kCflag = CBAUD | CSIZE | PARENB | CSTOPB | CRTSCTS | CLOCAL | CREAD;
  constexpr tcflag_t kIflag = IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK;
  constexpr tcflag_t kLflag = ICANON | ECHO | ISIG | IEXTEN;
  return (want.c_cflag & kCflag) == (got.c_cflag & kCflag) && (want.c_iflag & kIflag) == (got.c_iflag & kIflag) &&
         (want.c_oflag & OPOST) == (got.c_oflag & OPOST) && (want.c_lflag & kLflag) == (got.c_lflag & kLflag) &&
         want.c_cc[VMIN] == got.c_cc[VMIN] && want.c_cc[VTIME] == got.c_cc[VTIME] &&
         cfgetospeed(&want) == cfgetospeed(&got);
}

// The driver's low-latency mode hands received bytes over at once instead of
// after a timer tick (USB adapters: up to 16 ms per reply otherwise). Drivers
// without it (pseudo-terminals) simply say no.
void request_low_latency(int fd) {
#if defined(TIOCGSERIAL) && defined(ASYNC_LOW_LATENCY)
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) == 0) {
    serial.flags |= ASYNC_LOW_LATENCY;
    (void)::ioctl(fd, TIOCSSERIAL, &serial);
  }
#else
  (void)fd;
#endif
}

}  // namespace

PosixSerialPort::PosixSerialPort() : devices_(serial_device_paths()) {}

PosixSerialPort::PosixSerialPort(std::vector<std::string> devices) : devices_(std::move(devices)) {}

PosixSerialPort::~PosixSerialPort() { close(); }

std::string PosixSerialPort::device_path() const {
  if (number_ < 1 || number_ > kMaxPortNumber || static_cast<std::size_t>(number_) > devices_.size()) return {};
  return devices_[number_ - 1];
}

void PosixSerialPort::open() {
  if (fd_ >= 0) throw PortError("port " + std::to_string(number_) + " is already open");
  const std::string device = device_path();
  if (device.empty()) throw PortError("port " + std::to_string(number_) + ": no such port");
  if (line_speed(settings_) == B0) throw PortError(device + ": unsupported settings " + settings_);

  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw PortError(device + ": " + system_text(errno));
  // A port that another program holds is left to it, never shared.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    throw PortError(device + ": " + system_text(error));
  }
  (void)::ioctl(fd, TIOCEXCL);
  fd_ = fd;
  open_device_ = device;
  try {
    configure_line(device);
  } catch (...) {
    close();
    throw;
  }
}

void PosixSerialPort::configure_line(const std::string& device) {
  termios line{};
  if (::tcgetattr(fd_, &line) != 0) throw PortError(device + ": " + system_text(errno));
  request_low_latency(fd_);

  const speed_t speed = line_speed(settings_);
  ::cfmakeraw(&line);
  line.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  line.c_cflag |= CS8 | CLOCAL | CREAD;
  line.c_iflag &= ~(IXON | IXOFF | IXANY);
  // VMIN 1 rather than 0: on a non-blocking descriptor it never makes read()
  // wait, and it keeps "no data" (EAGAIN) apart from "hung up" (0 bytes).
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  ::cfsetispeed(&line, speed);
  ::cfsetospeed(&line, speed);
  if (::tcsetattr(fd_, TCSANOW, &line) != 0) throw PortError(device + ": " + system_text(errno));

  termios taken{};
  if (::tcgetattr(fd_, &taken) != 0) throw PortError(device + ": " + system_text(errno));
  if (!same_line(line, taken)) throw PortError(device + ": the device did not take the settings " + settings_);
  // Whatever arrived before we listened belongs to nobody's question.
  ::tcflush(fd_, TCIFLUSH);
}

void PosixSerialPort::close() {
  if (fd_ < 0) return;
  // Let the last line leave before the port goes: a speed change is a line,
  // a close and a reopen at the new speed, and the line must reach the far
  // end at the old speed. A UART reports what it still holds (TIOCOUTQ); a
  // pseudo-terminal reports nothing, so we also wait out the line time of
  // the last output plus a margin for the far end to take it, up to a limit.
  // Nothing here waits longer than the bytes need: a device that takes
  // nothing must not hold the program.
  const auto now = std::chrono::steady_clock::now();
  if (output_done_at_ + kCloseMargin > now) {
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        output_done_at_ + kCloseMargin - now, kCloseLingerLimit));
  }
  int queued = 0;
  if (::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0) {
    const int speed = std::max(settings_speed(settings_), 1200);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50 + queued * 10000LL / speed);
    while (::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 && std::chrono::steady_clock::now() < deadline) {
      ::poll(nullptr, 0, 1);
    }
    // Whatever is still queued would hold close() itself; let it go. Only
    // then: on a pseudo-terminal a flush also discards what the far end has
    // not read yet.
    if (queued > 0) ::tcflush(fd_, TCOFLUSH);
  }
  // The exclusive flag outlives our descriptor on a pseudo-terminal; clear it
  // so the next open (ours, at the other speed) is not refused.
  (void)::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
  open_device_.clear();
}

void PosixSerialPort::lose_link(const std::string& what) {
  throw LinkLost(open_device_ + ": " + what);
}

void PosixSerialPort::output(std::string_view bytes) {
  if (fd_ < 0) throw PortError("port " + std::to_string(number_) + " is not open");
  const auto start = std::max(std::chrono::steady_clock::now(), output_done_at_);
  output_done_at_ = start + std::chrono::microseconds(static_cast<long long>(bytes.size()) * 10'000'000LL /
                                                      std::max(settings_speed(settings_), 1200));
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) lose_link(system_text(errno));
    // The kernel's buffer is full: wait until the line takes more.
    pollfd ready{fd_, POLLOUT, 0};
    const int events = ::poll(&ready, 1, kOutputStallMs);
    if (events < 0 && errno != EINTR) lose_link(system_text(errno));
    if (events == 0) lose_link("the device takes no output");
    if (events > 0 && (ready.revents & (POLLHUP | POLLERR | POLLNVAL))) lose_link("the device hung up");
  }
}

std::string PosixSerialPort::input() {
  if (fd_ < 0) throw PortError("port " + std::to_string(number_) + " is not open");
  std::string received;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(fd_, buffer, sizeof buffer);
    if (count > 0) {
      received.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0) {
      lose_link("the device hung up");
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return received;
    } else if (errno != EINTR) {
      lose_link(system_text(errno));
    }
  }
}

void PosixSerialPort::wait_input(std::chrono::milliseconds max) {
  const int timeout = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(max.count(), 0, 60'000));
  if (fd_ < 0) {
    ::poll(nullptr, 0, timeout);
    return;
  }
  pollfd ready{fd_, POLLIN, 0};
  const int events = ::poll(&ready, 1, timeout);
  if (events < 0 && errno != EINTR) lose_link(system_text(errno));
  if (events > 0 && (ready.revents & (POLLHUP | POLLERR | POLLNVAL))) lose_link("the device hung up");
}

}  // namespace kyr
