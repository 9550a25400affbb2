// The platform layer on Linux and other POSIX systems: the serial port on
// termios, the real clock, the program's place in the system, started programs
// and the close signals.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/system.h"

namespace kyr {

// --- Port numbers and devices ---------------------------------------------
//
// Port number n (1..256) is entry n-1 of serial_device_paths(); an empty entry
// or a number beyond the list means "no such port".
//
// When KYR_PORTS is set it is the whole list: device paths separated by ':',
// port n = entry n ("/dev/pts/3::/dev/ttyUSB0" makes port 1 a pseudo-terminal,
// port 2 nothing, port 3 a USB adapter). Otherwise the machine's serial devices
// are numbered from 1 in this order:
//   1. /dev/ttyUSB*  (USB serial adapters), by number: ttyUSB2 before ttyUSB10
//   2. /dev/ttyACM*  (USB modems and CDC devices), by number
//   3. /dev/ttyS*    (built-in UARTs), by number
//   4. /dev/ttyAMA*  (ARM UARTs), by number
//   5. any other /dev/tty<letters><number> (ttymxc*, ttySAC*, ...), by name,
//      then number
// leaving out
//   - the system console: /dev/console, /dev/tty, /dev/tty0..63 and the
//     devices named in /sys/class/tty/console/active (a serial console);
//   - devices that sysfs shows without hardware: no /sys/class/tty/<name>/device
//     link, or for ttyS* a /sys/class/tty/<name>/type of 0 (no UART found);
//   - devices of step 5 that sysfs does not know at all.
// Entries beyond 256 are dropped. The list is taken once per process:
// plugging an adapter in needs a restart to be seen.
std::vector<std::string> serial_device_paths();

// The list that a KYR_PORTS value names (entries kept as written, at most 256).
std::vector<std::string> parse_port_list(std::string_view list);

// The numbering order of steps 1-5 above applied to device names (without
// "/dev/"); names that are not serial devices (console, tty, ttyN, names
// without a number) are dropped. Pure: the caller filters on hardware.
std::vector<std::string> order_serial_devices(std::vector<std::string> names);

// --- Serial port ----------------------------------------------------------
//
// How it works: the device is opened non-blocking and stays non-blocking, so
// input() is a read loop that stops at EAGAIN and never waits; wait_input()
// is a poll(). Exclusive use is claimed twice: flock() (honoured by other
// well-behaved programs, root included) and TIOCEXCL (the kernel refuses
// further opens by anyone but root). The line is raw 8N1 without flow control
// at the speed of the settings text, and the settings are read back after
// they are set, so a device that silently ignores them is refused at open
// rather than talking garbage later. A read of end-of-file or EIO, or a
// hang-up seen by poll(), means the device went away (an adapter unplugged,
// the far end of a pseudo-terminal closed): that is LinkLost.
class PosixSerialPort : public SerialPort {
 public:
  // Ports numbered by serial_device_paths().
  PosixSerialPort();
  // Ports numbered by the given list (entry n-1 is port n).
  explicit PosixSerialPort(std::vector<std::string> devices);
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  void set_port_number(int number) override { number_ = number; }
  int port_number() const override { return number_; }
  void set_settings(std::string_view settings) override { settings_ = settings; }
  std::string settings() const override { return settings_; }

  void open() override;
  void close() override;
  bool is_open() const override { return fd_ >= 0; }

  void output(std::string_view bytes) override;
  std::string input() override;
  void wait_input(std::chrono::milliseconds max) override;

  // The device path of the current port number; empty when there is none.
  std::string device_path() const;

 private:
  void configure_line(const std::string& device);
  [[noreturn]] void lose_link(const std::string& what);

  std::vector<std::string> devices_;
  int number_ = 1;
  std::string settings_{kSettings19200};
  int fd_ = -1;
  std::string open_device_;
  // When the last output has left the line, at the line rate.
  std::chrono::steady_clock::time_point output_done_at_{};
  static constexpr std::chrono::milliseconds kCloseMargin{10};
  static constexpr std::chrono::milliseconds kCloseLingerLimit{100};
};

// --- Clock ----------------------------------------------------------------

// The PC's clock: local time by time() and localtime_r (so TZ and faketime
// apply), waits measured on the monotonic clock.
class RealClock : public Clock {
 public:
  LocalTime now() const override;
  std::chrono::milliseconds elapsed() const override;
  void sleep(std::chrono::milliseconds duration) override;

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// --- System ---------------------------------------------------------------

// Language: KYR_LANG when it holds a number; otherwise the locale of
// LC_ALL, else LC_MESSAGES, else LANG: "zh_TW..." gives 1028, "zh_CN..." 2052,
// anything else 1033.
//
// Running instance: one per program directory. The claim is an flock() on
// the program directory itself, opened read-only, held as long as the
// PosixSystem lives or the process runs. No lock file exists, so none can be
// left behind, planted as a symlink or created first by another user, and
// every run agrees on the lock whatever its environment (a desktop session
// and a service without $XDG_RUNTIME_DIR see each other). Both builds of the
// program share msg.txt and data/ in a program directory, so they exclude
// each other too. Where the file system refuses the lock (some network file
// systems), the program runs rather than refusing for ever.
class PosixSystem : public System {
 public:
  PosixSystem() = default;
  ~PosixSystem() override;
  PosixSystem(const PosixSystem&) = delete;
  PosixSystem& operator=(const PosixSystem&) = delete;

  int default_language() const override;
  std::filesystem::path program_dir() const override;
  bool another_instance_running() override;
  void tell_caller(std::wstring_view line) override;

 private:
  int lock_fd_ = -1;
};

// The running program's file; empty when the system does not say.
std::filesystem::path executable_path();

// The language identifier for a KYR_LANG value and a locale name (either may
// be empty), by the rule above.
int language_for(std::string_view kyr_lang, std::string_view locale);

// --- Started programs -----------------------------------------------------

// Programs are started with posix_spawn, argv[0] only, in the given folder;
// the handle is the process id. open_folder() runs xdg-open when a display is
// there (without one, xdg-open would fall back to a text browser on our
// terminal), detached from our standard streams, and never waits for it.
// Whether a child started by us still runs; one that has ended is reaped,
// and its exit status (128 + the signal when a signal ended it, -1 when it
// cannot be had) goes to *exit_status when given. Never waits.
bool child_running(pid_t pid, int* exit_status = nullptr);

class PosixProcesses : public Processes {
 public:
  Handle start(const std::filesystem::path& program, const std::filesystem::path& folder) override;
  bool running(Handle handle) override;
  void open_folder(const std::filesystem::path& folder) override;

 private:
  void reap_detached();
  std::vector<pid_t> detached_;
};

// --- Close signals --------------------------------------------------------

// SIGINT and SIGTERM count as closing the window: after install_close_signals()
// they only set a flag, which the front ends poll with close_requested().
// The handlers are installed without SA_RESTART, so a blocking read of
// standard input or a poll() returns early (EINTR) when a signal arrives.
void install_close_signals();
bool close_requested();

}  // namespace kyr
