#include "platform/serial_port.h"

namespace kyr {

int settings_speed(std::string_view settings) {
  const std::string_view speed = settings.substr(0, settings.find(','));
  // Nine digits are far beyond any line rate and cannot overflow an int.
  if (speed.empty() || speed.size() > 9) return 0;
  int value = 0;
  for (char c : speed) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace kyr
