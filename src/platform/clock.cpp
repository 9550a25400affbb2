/*
 * Calendar arithmetic on std::chrono day counts, and a test clock. add_days and weekday_of both go
 * through day_number. VirtualClock::now adds the virtual time passed since construction or the
 * last set_time to its start moment, and rolls whole days over with add_days.
 */
#include "platform/clock.h"

namespace kyr {
namespace {

using namespace std::chrono;

sys_days day_number(const LocalTime& t) {
  // An out-of-range day counts on from the first of the month, so day 0 is
  // the last day of the month before.
  return sys_days{year{t.year} / month{static_cast<unsigned>(t.month)} / 1} + days{t.day - 1};
}

}  // namespace

LocalTime add_days(const LocalTime& date, int count) {
  const year_month_day ymd{day_number(date) + days{count}};
  LocalTime result = date;
  result.year = static_cast<int>(ymd.year());
  result.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  result.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  // c_encoding numbers Sunday 0, as LocalTime::weekday does.
  result.weekday = static_cast<int>(weekday{sys_days{ymd}}.c_encoding());
  return result;
}

int weekday_of(int year_number, int month_number, int day_number_in_month) {
  LocalTime t;
  t.year = year_number;
  t.month = month_number;
  t.day = day_number_in_month;
  return static_cast<int>(weekday{day_number(t)}.c_encoding());
}

VirtualClock::VirtualClock(LocalTime start) : start_(start) {}

LocalTime VirtualClock::now() const {
  const auto seconds_passed = duration_cast<seconds>(elapsed_ - start_offset_).count();
  const long long second_of_day =
      start_.hour * 3600LL + start_.minute * 60LL + start_.second + seconds_passed;
  long long whole_days = second_of_day / 86400;
  long long rest = second_of_day % 86400;
  // Division truncates toward zero, so a second_of_day of -1 gives 0 days and a rest of -1; this
  // corrects it to day -1 and 86399 seconds, which is 23:59:59 the day before.
  if (rest < 0) {
    rest += 86400;
    --whole_days;
  }
  LocalTime t = add_days(start_, static_cast<int>(whole_days));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

void VirtualClock::set_time(LocalTime t) {
  start_ = t;
  // From here on, now() counts only the time elapsed after this call.
  start_offset_ = elapsed_;
}

}  // namespace kyr
