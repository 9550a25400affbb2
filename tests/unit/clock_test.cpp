/*
 * Checks calendar arithmetic. add_days must cross month ends, year ends and leap days and agree
 * with weekday_of. A virtual clock's sleeps must carry elapsed time into the date. The weekday
 * counts from 0 on Sunday: 2100-02-28 is a Sunday and reads 0.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kyr {
namespace {

struct DayCase {
  LocalTime from;
  int days;
  int year, month, day, weekday;
};

class AddDaysTest : public ::testing::TestWithParam<DayCase> {};

TEST_P(AddDaysTest, CrossesMonthsYearsAndLeapDays) {
  const DayCase& c = GetParam();
  const LocalTime to = add_days(c.from, c.days);
  EXPECT_EQ(to.year, c.year);
  EXPECT_EQ(to.month, c.month);
  EXPECT_EQ(to.day, c.day);
  EXPECT_EQ(to.weekday, c.weekday);
  // Checks weekday_of on its own too, so the two functions cannot agree on a wrong weekday by
  // accident.
  EXPECT_EQ(weekday_of(c.year, c.month, c.day), c.weekday);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, AddDaysTest,
    ::testing::Values(DayCase{{2026, 12, 6}, -31, 2026, 11, 5, 4},
                      DayCase{{2026, 1, 15}, -31, 2025, 12, 15, 1},
                      DayCase{{2024, 3, 1}, -1, 2024, 2, 29, 4},
                      DayCase{{2100, 3, 1}, -1, 2100, 2, 28, 0},
                      DayCase{{2000, 2, 28}, 1, 2000, 2, 29, 2},
                      DayCase{{2026, 12, 31}, 1, 2027, 1, 1, 5}));

TEST(VirtualClockTest, ElapsedTimeCarriesIntoTheCalendar) {
  // 23:59:58 plus 2.5 s passes midnight, landing half a second into December 7, a Monday (1).
  VirtualClock clock({2026, 12, 6, 23, 59, 58, 0});
  clock.sleep(std::chrono::milliseconds(2500));
  const LocalTime t = clock.now();
  EXPECT_EQ(t.day, 7);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.weekday, 1);
  EXPECT_EQ(clock.elapsed(), std::chrono::milliseconds(2500));
}

}  // namespace
}  // namespace kyr
