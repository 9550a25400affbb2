// Time: the calendar for the clock line and backup names, and waits.
//
// Every sleep of the program goes through a Clock, so that unit tests run on
// virtual time (a 10-second link time-out costs nothing) while the real
// program sleeps for real.
#pragma once

#include <chrono>
#include <cstdint>

namespace kyr {

// Local calendar time, as the PC shows it.
struct LocalTime {
  int year = 0;
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 0 = Sunday .. 6 = Saturday
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() const = 0;
  // Time since an arbitrary start, for measuring waits.
  virtual std::chrono::milliseconds elapsed() const = 0;
  virtual void sleep(std::chrono::milliseconds duration) = 0;
};

// Calendar arithmetic shared by the pruning of backups and the tests.
LocalTime add_days(const LocalTime& date, int days);
int weekday_of(int year, int month, int day);

// A clock that only moves when told to or slept on. Unit tests use it.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(LocalTime start = {2026, 12, 6, 23, 49, 25, 0});
  LocalTime now() const override;
  std::chrono::milliseconds elapsed() const override { return elapsed_; }
  void sleep(std::chrono::milliseconds duration) override { elapsed_ += duration; }
  void advance(std::chrono::milliseconds duration) { elapsed_ += duration; }
  void set_time(LocalTime t);

 private:
  LocalTime start_;
  std::chrono::milliseconds start_offset_{0};
  std::chrono::milliseconds elapsed_{0};
};

}  // namespace kyr
