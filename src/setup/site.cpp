/*
 * Works out who will run termlink and which group owns the USB serial devices, checks that user's
 * membership, and on root runs writes a udev rule for that group. prepare_site drives the chain:
 * termlink_user and serial_devices feed serial_group, and its one result serves both the access
 * check and the rule, so the report and the rule name the same group. Environment variables can
 * override the user and the rule folder.
 */
#include "setup/site.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/accounts.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/text_template.h"
#include "setup/texts.h"

namespace kyr::setup {
namespace {

// An unset variable and one set to empty both give "", and every caller treats empty as unset.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::wstring filled(std::wstring_view text, std::string_view first, std::string_view second = {}) {
  // Both values are always passed; with one argument the second is empty. The wide strings are
  // kept in this array so the views below point at live text.
  const std::wstring values[] = {from_utf8(first), from_utf8(second)};
  const std::wstring_view views[] = {values[0], values[1]};
  return fill_in(text, views);
}

}  // namespace

std::string termlink_user() {
  if (std::string chosen = env("KYR_USER"); !chosen.empty()) return chosen;
  // SUDO_USER counts only when running as administrator, so a leftover SUDO_USER in an ordinary
  // shell is ignored.
  if (std::string caller = env("SUDO_USER"); !caller.empty() && running_as_administrator()) return caller;
  return current_user_name();
}

std::vector<SerialDevice> serial_devices(const std::filesystem::path& device_folder) {
  std::error_code ec;
  std::vector<SerialDevice> devices;
  // With the error_code overload, a missing or unreadable folder yields no devices instead of
  // throwing.
  for (const auto& entry : std::filesystem::directory_iterator(device_folder, ec)) {
    const std::string name = entry.path().filename().string();
    // Only the prefix is checked: ttyUSB0 and ttyACM1 pass, ttyS0 does not.
    if (!name.starts_with("ttyUSB") && !name.starts_with("ttyACM")) continue;
    const std::optional<FileGroup> owner = group_of(entry.path());
    // A device whose owning group cannot be read is left out entirely.
    if (!owner) continue;
    devices.push_back({entry.path(), owner->id, owner->name});
  }
  // Sorting makes serial_group's pick repeatable. It is lexical, so /dev/ttyACM0 comes before
  // /dev/ttyUSB0 and ttyUSB10 before ttyUSB2.
  std::sort(devices.begin(), devices.end(),
            [](const SerialDevice& a, const SerialDevice& b) { return a.path < b.path; });
  return devices;
}

std::string serial_group(const std::vector<SerialDevice>& devices) {
  for (const SerialDevice& device : devices) {
    // A device owned by root has not been given to a group yet, and root is
    // no group to put a user into: membership opens root's files too.
    const bool roots = device.group_id == 0 || device.group == "root";
    // Example: for [ttyACM0 owned by root, ttyUSB0 owned by dialout] the first is skipped and
    // "dialout" is returned.
    if (!device.group.empty() && !roots) return device.group;
  }
  // Also reached when there are no devices at all.
  return kDefaultSerialGroup;
}

SerialAccess serial_access(const std::string& user, const std::string& group) {
  switch (membership(user, group)) {
    case Membership::member: return SerialAccess::allowed;
    case Membership::not_member: return SerialAccess::not_member;
    case Membership::no_such_user: return SerialAccess::no_such_user;
  }
  // Reached only if membership returns a value outside the three cases; that is treated as not a
  // member.
  return SerialAccess::not_member;
}

std::string udev_rule(std::string_view group) {
  const std::string g(group);
  // MODE 0660 gives owner and group read and write, and others nothing.
  return "# USB serial adapters for the KYR data terminal: the group " + g +
         " may open them,\n"
         "# and FTDI adapters pass each byte on after 1 ms instead of 16 ms.\n"
         "SUBSYSTEM==\"tty\", KERNEL==\"ttyUSB[0-9]*|ttyACM[0-9]*\", GROUP=\"" + g + "\", MODE=\"0660\"\n"
         "ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\"\n";
}

std::filesystem::path udev_folder() {
  // An empty KYR_UDEV_DIR falls back to the system folder, as if unset.
  const std::string chosen = env("KYR_UDEV_DIR");
  return chosen.empty() ? std::filesystem::path("/etc/udev/rules.d") : std::filesystem::path(chosen);
}

std::wstring prepare_site(int language) {
  const SiteTexts& texts = site_texts_for(language);
  const std::string user = termlink_user();
  const std::string group = serial_group(serial_devices("/dev"));
  std::wstring report;
  switch (serial_access(user, group)) {
    case SerialAccess::allowed: report = filled(texts.serial_ok, user, group); break;
    case SerialAccess::not_member: report = filled(texts.serial_missing, user, group); break;
    case SerialAccess::no_such_user: report = filled(texts.no_such_user, user); break;
  }
  report += L"\n";
  // Without root no folder is created and no rule is written, but the access line is still
  // reported.
  if (!running_as_administrator()) return report + std::wstring(texts.rule_skipped);
  const std::filesystem::path folder = udev_folder();
  std::error_code ec;
  // The error is not acted on; if the folder is still missing, write_bytes below throws FileError.
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path rule = folder / kUdevRuleName;
  write_bytes(rule, udev_rule(group));
  return report + filled(texts.rule_written, rule.string());
}

}  // namespace kyr::setup
