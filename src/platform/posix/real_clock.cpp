// The PC's clock.

#include <ctime>
#include <thread>

#include "platform/posix/posix_platform.h"

namespace kyr {

LocalTime RealClock::now() const {
  // time() and localtime_r rather than the chrono calendar: faketime shifts
  // time() and TZ is honoured, which the tests of the PC-clock check rely on.
  const std::time_t seconds = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&seconds, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
          parts.tm_min,         parts.tm_sec,     parts.tm_wday};
}

std::chrono::milliseconds RealClock::elapsed() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
}

void RealClock::sleep(std::chrono::milliseconds duration) {
  if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

}  // namespace kyr
