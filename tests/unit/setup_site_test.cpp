// The installer's serial set-up: which group the serial devices are given
// and the user is told to join.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "setup/site.h"
#include "support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kyr::setup {
namespace {

using testing::ScopedEnv;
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

// The lines under the closing message: the user's serial access, then the
// udev rule (written only by root), each in the language's variant with the
// user, the group and the rule file in their places.
class PrepareSite : public ::testing::Test {
 protected:
  std::wstring rule_line(int language) const {
    const std::wstring rule = from_utf8((udev.path() / kUdevRuleName).string());
    if (::geteuid() != 0) {
      return language == 1028 ? L"未以 root 執行, 未寫入 USB 串口規則 (請用 sudo 重新執行)."
                               : L"未以 root 执行, 未写入 USB 串口规则 (请用 sudo 重新执行).";
    }
    return language == 1028 ? L"USB 串口規則已寫入 " + rule + L", 重新插入 USB 串口後生效."
                            : L"USB 串口规则已写入 " + rule + L", 重新插入 USB 串口后生效.";
  }

  const TempDir udev;
  const ScopedEnv udev_dir{"KYR_UDEV_DIR", udev.path().c_str()};
  const std::wstring group = from_utf8(serial_group(serial_devices("/dev")));
};

TEST_F(PrepareSite, NamesTheUserAndTheGroupInTheLanguagesVariant) {
  struct Case {
    const char* user;
    int language;
    std::wstring access;
  };
  const Case cases[] = {
      {"kyr-no-such-user", 2052, L"串口: 没有用户 kyr-no-such-user, 无法检查串口权限."},
      {"kyr-no-such-user", 1028, L"串口: 沒有用戶 kyr-no-such-user, 無法檢查串口權限."},
      {"root", 2052, L"串口: 用户 root 属于 " + group + L" 组, 可以使用串口."},
      {"root", 1028, L"串口: 用戶 root 屬於 " + group + L" 組, 可以使用串口."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " " + std::to_string(c.language));
    const ScopedEnv user("KYR_USER", c.user);
    EXPECT_EQ(prepare_site(c.language), c.access + L"\n" + rule_line(c.language));
  }
}

// The advice names the group and the user twice each, the other way round.
TEST_F(PrepareSite, TellsAUserOutsideTheGroupHowToJoinIt) {
  const char* const user = "nobody";
  if (::getpwnam(user) == nullptr || serial_access(user, to_utf8(group)) != SerialAccess::not_member)
    GTEST_SKIP() << "no user outside the serial group on this machine";
  const ScopedEnv chosen("KYR_USER", user);
  EXPECT_EQ(prepare_site(2052), L"串口: 用户 nobody 不属于 " + group + L" 组, 无法使用串口. 请执行 sudo usermod -aG " +
                                    group + L" nobody 后重新登录.\n" + rule_line(2052));
  EXPECT_EQ(prepare_site(1028), L"串口: 用戶 nobody 不屬於 " + group + L" 組, 無法使用串口. 請執行 sudo usermod -aG " +
                                    group + L" nobody 後重新登入.\n" + rule_line(1028));
}

}  // namespace
}  // namespace kyr::setup
