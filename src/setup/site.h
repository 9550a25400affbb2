// What a Linux PC needs before termlink can talk to the terminal, beyond the
// files: the user who runs termlink must be allowed to open the serial
// devices, and USB serial adapters should pass each byte on at once.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kyr::setup {

// The user who will run termlink: KYR_USER, else SUDO_USER (the installer
// was started through sudo), else the user running the installer.
std::string termlink_user();

// A USB serial device and the group that owns it (its name empty when the
// group has none).
struct SerialDevice {
  std::filesystem::path path;
  unsigned group_id = 0;
  std::string group;
};
// The ttyUSB* and ttyACM* devices in `device_folder` (/dev on a PC), in name
// order.
std::vector<SerialDevice> serial_devices(const std::filesystem::path& device_folder);

inline constexpr const char* kDefaultSerialGroup = "dialout";  // Debian's owner of serial devices
// The group that owns the serial devices: that of the first device owned by
// a named group other than root (by id or by name), else kDefaultSerialGroup.
// Never root: it is advised to the user and written into the udev rule.
std::string serial_group(const std::vector<SerialDevice>& devices);

enum class SerialAccess { allowed, not_member, no_such_user };
// Root opens every device; anyone else needs the group, as a primary or a
// supplementary one.
SerialAccess serial_access(const std::string& user, const std::string& group);

// The udev rule for USB serial adapters: the group may open them, and FTDI
// adapters get a 1 ms latency timer instead of 16 ms, since every command
// to the terminal waits for a short answer.
std::string udev_rule(std::string_view group);
// KYR_UDEV_DIR, else /etc/udev/rules.d.
std::filesystem::path udev_folder();
inline constexpr const char* kUdevRuleName = "60-kyr-serial.rules";

// Checks the serial access and, when the installer runs as root, writes the
// udev rule. Returns the lines for the closing box, in the language's
// variant. Throws FileError when the rule cannot be written.
std::wstring prepare_site(int language);

}  // namespace kyr::setup
