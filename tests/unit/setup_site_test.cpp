// The installer's serial set-up: which group the serial devices are given
// and the user is told to join.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "setup/site.h"
#include "tests/support/temp_dir.h"

namespace kyr::setup {
namespace {

using testsupport::TempDir;

TEST(SerialGroup, IsTheFirstNamedOwnerOfTheDevicesButNeverRoot) {
  struct Case {
    std::string what;
    std::vector<SerialDevice> devices;
    std::string group;
  };
  const Case cases[] = {
      {"no device", {}, "dialout"},
      {"owned by dialout", {{"/dev/ttyUSB0", 20, "dialout"}}, "dialout"},
      {"another distribution's group", {{"/dev/ttyACM0", 14, "uucp"}}, "uucp"},
      {"the first device decides", {{"/dev/ttyACM0", 14, "uucp"}, {"/dev/ttyUSB0", 20, "dialout"}}, "uucp"},
      {"a group without a name", {{"/dev/ttyUSB0", 4242, ""}, {"/dev/ttyUSB1", 20, "dialout"}}, "dialout"},
      // No rule has given the device a group yet: root would be advised to
      // every user, and written into the udev rule.
      {"owned by root", {{"/dev/ttyUSB0", 0, "root"}}, "dialout"},
      {"root's first, another's next", {{"/dev/ttyUSB0", 0, "root"}, {"/dev/ttyUSB1", 14, "uucp"}}, "uucp"},
      {"group 0 under another name", {{"/dev/ttyUSB0", 0, "wheel"}}, "dialout"},
      {"a group named root", {{"/dev/ttyUSB0", 5000, "root"}}, "dialout"},
  };
  for (const Case& c : cases) EXPECT_EQ(serial_group(c.devices), c.group) << c.what;
}

TEST(SerialDevices, AreTheUsbAndAcmDevicesOfTheFolderInNameOrderWithTheirGroups) {
  const TempDir dev;
  for (const char* name : {"ttyUSB1", "ttyS0", "ttyUSB0", "console", "ttyACM0", "tty"}) dev.write(name, "");
  const std::vector<SerialDevice> devices = serial_devices(dev.path());

  std::vector<std::string> names;
  for (const SerialDevice& device : devices) {
    names.push_back(device.path.filename().string());
    struct stat info {};
    ASSERT_EQ(::stat(device.path.c_str(), &info), 0) << device.path;
    EXPECT_EQ(device.group_id, info.st_gid) << device.path;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ttyACM0", "ttyUSB0", "ttyUSB1"}));
  EXPECT_TRUE(serial_devices(dev.path() / "missing").empty());
}

}  // namespace
}  // namespace kyr::setup
