/*
 * Checks qorDayNumOfMonth against known year and month pairs and shows that any month outside
 * 1..12 gives 0.
 */
#include "pimbrel.h"

#include <gtest/gtest.h>

TEST(DayNumOfMonth, KnownMonths) {
  struct Case {
    int year, month, days;
  };
  // 2000 and 2400 are leap years by the 400 rule; 1900 and 2100 are not, by the 100 rule.
  const Case cases[] = {
      {2000, 2, 29}, {1900, 2, 28}, {2004, 2, 29}, {2003, 2, 28}, {2003, 12, 31}, {2003, 0, 0},
      {2003, 1, 31}, {2003, 4, 30}, {2100, 2, 28}, {2400, 2, 29}, {2024, 9, 30},  {2024, 11, 30},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qorDayNumOfMonth(c.year, c.month), c.days) << c.year << "/" << c.month;
  }
}

TEST(DayNumOfMonth, MonthOutsideTableGivesZero) {
  for (int month : {-1, -1000, 13, 14, 1 << 30, -(1 << 30)}) {
    EXPECT_EQ(qorDayNumOfMonth(2003, month), 0) << month;
  }
}
