// The termios serial port against real pseudo-terminals: the test holds the
// master side, the port opens the slave by its path, as it would a device.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/posix_platform.h"

namespace kyr {
namespace {

using namespace std::chrono_literals;

// Closing the master, directly or by destruction, is what the port sees as the far end hanging up.
class Pty {
 public:
  Pty() {
    int slave = -1;
    char name[256] = {};
    // If openpty fails, the constructor throws, so the fixture or test stops before it touches a
    // descriptor that was never opened.
    if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    ::close(slave);  // the port opens it again by path
    path_ = name;
  }
  ~Pty() { close_master(); }
  const std::string& path() const { return path_; }
  int master() const { return master_; }
  // master_ goes back to -1, so the destructor does nothing after an explicit close_master.
  void close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  // A gtest ASSERT inside a void helper only leaves this call. A short write records a failure,
  // and the test goes on.
  void send(std::string_view bytes) const { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Everything the port wrote, up to count bytes, waiting at most a second per piece.
  std::string receive(std::size_t count) const {
    std::string got;
    char buffer[4096];
    pollfd ready{master_, POLLIN, 0};
    // The loop stops at count bytes, after a second with nothing ready, or on a poll error. Each
    // read is capped at what is still missing: with count 6000 and 4096 already got, it asks for
    // at most 1904.
    while (got.size() < count && ::poll(&ready, 1, 1000) > 0) {
      const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - got.size()));
      if (n <= 0) break;
      got.append(buffer, std::size_t(n));
    }
    return got;
  }
  // The slave's line settings: on Linux the master answers for the slave.
  termios line() const {
    termios t{};
    EXPECT_EQ(::tcgetattr(master_, &t), 0);
    return t;
  }

 private:
  int master_ = -1;
  std::string path_;
};

// Collects input until count bytes came, waiting on wait_input between reads.
std::string input_until(SerialPort& port, std::size_t count) {
  std::string got;
  // There are at most 100 rounds of up to a second each. input() returns whatever is there,
  // possibly nothing, so the bytes gather over the rounds.
  for (int round = 0; round < 100 && got.size() < count; ++round) {
    port.wait_input(1000ms);
    got += port.input();
  }
  return got;
}

class PosixSerialTest : public ::testing::Test {
 protected:
  Pty pty;
  // The list has one entry and no port number is set. Opening must therefore reach that entry, and
  // with no settings given the line runs at 19200, as a later test checks.
  PosixSerialPort port{{pty.path()}};
};

struct SpeedCase {
  std::string_view settings;
  speed_t speed;
};

TEST_F(PosixSerialTest, OpensRawEightNoneOneAtTheSettingsSpeed) {
  // Both speeds run on the same port, opened and closed in turn. The second pass also shows that a
  // reopen applies the new settings.
  for (const SpeedCase& c : {SpeedCase{kSettings19200, B19200}, SpeedCase{kSettings115200, B115200}}) {
    SCOPED_TRACE(std::string(c.settings));
    port.set_settings(c.settings);
    port.open();
    const termios line = pty.line();
    EXPECT_EQ(cfgetospeed(&line), c.speed);
    // The mask picks out only the bits that must be set or clear: eight data bits, no parity, one
    // stop bit, no hardware flow control, modem lines ignored, receiver on.
    EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS | CLOCAL | CREAD), tcflag_t(CS8 | CLOCAL | CREAD));
    // Software flow control, CR-to-NL mapping and stripping of the eighth bit must all be off.
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    // The line must be non-canonical, with no echo and no signal characters, and output processing
    // must be off too.
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    port.close();
  }
}

TEST_F(PosixSerialTest, BytesPassUnchangedBothWays) {
  port.open();
  // CR, LF, ^C, ^Q, ^S and bytes above 127 would each be eaten or changed by
  // a line that is not raw.
  const std::string bytes = "ECHO\r\n\x03\x11\x13\x7f\x80\xff%";
  pty.send(bytes);
  EXPECT_EQ(input_until(port, bytes.size()), bytes);
  port.output(bytes);
  EXPECT_EQ(pty.receive(bytes.size()), bytes);
}

TEST_F(PosixSerialTest, InputReturnsNothingWithoutWaitingAndEverythingAtOnce) {
  port.open();
  // With nothing sent yet, input() returns at once with an empty string rather than blocking.
  EXPECT_EQ(port.input(), "");
  // More than one read's worth and more than the line discipline holds.
  const std::string block(6000, 'r');
  const int flags = ::fcntl(pty.master(), F_GETFL);
  ::fcntl(pty.master(), F_SETFL, flags | O_NONBLOCK);
  pty.send(block);
  port.wait_input(10s);  // returns at once: input is there
  // All 6000 bytes must come from one call, so input() keeps reading until nothing is left. The
  // second call must then find nothing.
  EXPECT_EQ(port.input(), block);
  EXPECT_EQ(port.input(), "");
}

TEST_F(PosixSerialTest, OutputWaitsForRoomWhenTheKernelBufferIsFull) {
  port.open();
  // output() runs on the test thread. The reader drains the master at the same time, so the writes
  // that cannot go at once still complete, and all 200000 bytes must arrive.
  const std::string bulk(200000, 'w');
  std::string received;
  std::thread reader([&] { received = pty.receive(bulk.size()); });
  port.output(bulk);
  reader.join();
  EXPECT_EQ(received.size(), bulk.size());
}

TEST_F(PosixSerialTest, NewSettingsTakeEffectOnTheNextOpen) {
  port.open();
  // The settings change while the port is open. The live line keeps 19200 until the next open.
  port.set_settings(kSettings115200);
  termios line = pty.line();
  EXPECT_EQ(cfgetospeed(&line), B19200);
  port.close();
  port.open();  // also shows that closing gave up the exclusive claim
  line = pty.line();
  EXPECT_EQ(cfgetospeed(&line), B115200);
  EXPECT_EQ(port.settings(), kSettings115200);
}

TEST_F(PosixSerialTest, APortHeldByAnotherIsRefusedUntilReleased) {
  PosixSerialPort other({pty.path()});
  port.open();
  // The first port's claim makes the second open throw, and that failed open leaves the second
  // port closed.
  EXPECT_THROW(other.open(), PortError);
  EXPECT_FALSE(other.is_open());
  port.close();
  EXPECT_NO_THROW(other.open());
}

TEST_F(PosixSerialTest, TheFarEndClosingLosesTheLink) {
  // Each use of the port must report the far end's hang-up as LinkLost.
  const std::vector<std::pair<const char*, std::function<void(SerialPort&)>>> uses = {
      {"input", [](SerialPort& p) { p.input(); }},
      {"wait_input", [](SerialPort& p) { p.wait_input(10s); }},
      {"output", [](SerialPort& p) { p.output("ECHO\r"); }},
  };
  for (const auto& [name, use] : uses) {
    SCOPED_TRACE(name);
    // Each use gets its own pty and port, because a link that was lost once serves no further use.
    Pty far;
    PosixSerialPort lost({far.path()});
    lost.open();
    far.close_master();
    EXPECT_THROW(use(lost), LinkLost);
  }
}

struct RefusedCase {
  std::vector<std::string> devices;
  int number;
  std::string_view settings;
  std::string message;  // part of the error text
};

TEST(PosixSerialOpen, RefusesAtOnceWhatCannotBeOpened) {
  const Pty pty;
  // Port numbers count from 1. With one entry, 0 and 2 name no port, and 257 lies past the 256
  // entries a list can hold. An empty entry names none either. /dev/null opens but is not a
  // terminal, so its text goes on with the system's reason.
  const std::vector<RefusedCase> cases = {
      {{pty.path()}, 0, kSettings19200, "port 0: no such port"},
      {{pty.path()}, 257, kSettings19200, "port 257: no such port"},
      {{pty.path()}, 2, kSettings19200, "port 2: no such port"},       // beyond the list
      {{"", pty.path()}, 1, kSettings19200, "port 1: no such port"},  // empty entry
      {{"/dev/kyr-no-such-device"}, 1, kSettings19200, "/dev/kyr-no-such-device: No such file or directory"},
      {{"/dev/null"}, 1, kSettings19200, "/dev/null: "},  // not a terminal
      {{pty.path()}, 1, "9600,e,7,1", "unsupported settings 9600,e,7,1"},
      {{pty.path()}, 1, "12345,n,8,1", "unsupported settings"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.message);
    PosixSerialPort port(c.devices);
    port.set_port_number(c.number);
    port.set_settings(c.settings);
    try {
      port.open();
      ADD_FAILURE() << "opened";
    } catch (const PortError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    // Each of these failed opens leaves the port closed, and input() on a closed port throws
    // PortError rather than returning nothing.
    EXPECT_FALSE(port.is_open());
    EXPECT_THROW(port.input(), PortError);
  }
}

TEST(PosixSerialOpen, KyrPortsNumbersItsEntries) {
  const Pty pty;
  // Two empty entries come before the pty and make it entry 3, so the numbers count empty entries
  // too.
  PosixSerialPort port(parse_port_list("::" + pty.path()));
  port.set_port_number(3);
  EXPECT_NO_THROW(port.open());
}

struct ListCase {
  std::string_view list;
  std::vector<std::string> entries;
};

TEST(PortList, SplitsAtColonsKeepingEmptyEntries) {
  const std::vector<ListCase> cases = {
      {"/dev/pts/3", {"/dev/pts/3"}},
      {"/dev/pts/3::/dev/ttyUSB0", {"/dev/pts/3", "", "/dev/ttyUSB0"}},
      {":/dev/pts/4:", {"", "/dev/pts/4", ""}},
      {"", {""}},
  };
  for (const ListCase& c : cases) EXPECT_EQ(parse_port_list(c.list), c.entries) << c.list;
  // 400 colons would split into 401 entries, but the list stops at 256.
  EXPECT_EQ(parse_port_list(std::string(400, ':')).size(), 256u);
}

TEST(SerialDeviceOrder, UsbThenAcmThenUartsByNumberNeverConsoles) {
  // USB devices sort by number, so 2 comes before 10, then ACM, then ttyS by number, then the
  // other UARTs. Names with no number, tty and ttyN, console, ptmx, ttyprintk and null are all
  // dropped.
  EXPECT_EQ(order_serial_devices({"ttyS10", "ttymxc1", "ttyUSB10", "tty", "ttyS2", "console", "ttyAMA0", "tty5",
                                  "ttyUSB2", "ttyACM0", "ptmx", "ttyS", "ttyprintk", "null"}),
            (std::vector<std::string>{"ttyUSB2", "ttyUSB10", "ttyACM0", "ttyS2", "ttyS10", "ttyAMA0", "ttymxc1"}));
}

TEST(SerialDeviceOrder, TheMachinesListLeavesOutTheConsole) {
  // The kernel names the active consoles here. None of them, and none of the fixed console paths,
  // may be in the machine's list.
  std::ifstream active("/sys/class/tty/console/active");
  std::vector<std::string> consoles{"/dev/console", "/dev/tty", "/dev/tty0", "/dev/tty1"};
  for (std::string name; active >> name;) consoles.push_back("/dev/" + name);
  const std::vector<std::string> paths = serial_device_paths();
  EXPECT_LE(paths.size(), 256u);
  // With KYR_PORTS set, only the size bound is checked.
  if (std::getenv("KYR_PORTS")) return;
  for (const std::string& path : paths) EXPECT_EQ(std::count(consoles.begin(), consoles.end(), path), 0) << path;
}

}  // namespace
}  // namespace kyr
