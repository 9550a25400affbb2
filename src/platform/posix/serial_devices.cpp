// Port numbers to device paths; the rule is written in posix_platform.h.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <tuple>

#include "platform/posix/posix_platform.h"

namespace kyr {
namespace {

constexpr std::size_t kMaxPorts = 256;

// "ttyUSB10" -> {"ttyUSB", 10}; number -1 when the name has no trailing digits.
struct DeviceName {
  std::string family;
  long number = -1;
};

DeviceName split_name(const std::string& name) {
  std::size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  if (digits == name.size() || name.size() - digits > 6) return {name, -1};
  return {name.substr(0, digits), std::stol(name.substr(digits))};
}

// Known families first, in the order of the rule; all others after them.
int family_rank(const std::string& family) {
  static const char* const kKnown[] = {"ttyUSB", "ttyACM", "ttyS", "ttyAMA"};
  for (int i = 0; i < 4; ++i) {
    if (family == kKnown[i]) return i;
  }
  return 4;
}

bool is_known_family(const std::string& family) { return family_rank(family) < 4; }

std::string read_first_line(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The devices the kernel writes its console to ("ttyS0 tty0").
std::set<std::string> console_devices() {
  std::istringstream names(read_first_line("/sys/class/tty/console/active"));
  return {std::istream_iterator<std::string>(names), std::istream_iterator<std::string>()};
}

// False when sysfs says there is no hardware behind the device. Where sysfs
// cannot tell (no entry, or no sysfs in a container), only the known families
// are kept: opening them will say whether they work.
bool has_hardware(const DeviceName& device, const std::string& name) {
  std::error_code ec;
  const std::filesystem::path sys = std::filesystem::path("/sys/class/tty") / name;
  if (!std::filesystem::exists(sys, ec)) return is_known_family(device.family);
  if (!std::filesystem::exists(sys / "device", ec)) return false;
  // An 8250 port that found no UART still registers, with type 0 (unknown).
  if (device.family == "ttyS") return read_first_line(sys / "type") != "0";
  return true;
}

std::vector<std::string> scan_serial_devices() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
    if (entry.is_character_file(ec)) names.push_back(entry.path().filename().string());
  }
  const std::set<std::string> console = console_devices();
  std::vector<std::string> paths;
  for (const std::string& name : order_serial_devices(std::move(names))) {
    if (console.count(name) || !has_hardware(split_name(name), name)) continue;
    paths.push_back("/dev/" + name);
    if (paths.size() == kMaxPorts) break;
  }
  return paths;
}

}  // namespace

std::vector<std::string> parse_port_list(std::string_view list) {
  std::vector<std::string> entries;
  while (entries.size() < kMaxPorts) {
    const std::size_t colon = list.find(':');
    entries.emplace_back(list.substr(0, colon));
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return entries;
}

std::vector<std::string> order_serial_devices(std::vector<std::string> names) {
  struct Ranked {
    int rank;
    DeviceName device;
    std::string name;
  };
  std::vector<Ranked> ranked;
  for (std::string& name : names) {
    DeviceName device = split_name(name);
    // tty and tty0..63 are the virtual consoles; "tty" alone is the caller's
    // own terminal. Serial families all begin with "tty" followed by letters.
    if (device.number < 0 || device.family.size() <= 3 || device.family.rfind("tty", 0) != 0) continue;
    const int rank = family_rank(device.family);
    ranked.push_back({rank, std::move(device), std::move(name)});
  }
  std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    return std::tie(a.rank, a.device.family, a.device.number) < std::tie(b.rank, b.device.family, b.device.number);
  });
  std::vector<std::string> ordered;
  ordered.reserve(ranked.size());
  for (Ranked& r : ranked) ordered.push_back(std::move(r.name));
  return ordered;
}

std::vector<std::string> serial_device_paths() {
  // Asked for every port of every search pass; the machine is looked at once.
  static const std::vector<std::string> paths = [] {
    const char* list = std::getenv("KYR_PORTS");
    return list ? parse_port_list(list) : scan_serial_devices();
  }();
  return paths;
}

}  // namespace kyr
