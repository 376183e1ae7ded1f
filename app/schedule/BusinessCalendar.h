#pragma once

#include <cstdint>
#include <vector>

#include "settings/BusinessDays.h"

// The program's business days: BusinessDays's choices over the national
// holidays. A day number is days since 1970-01-01 (RetryPlan::minutesOf /
// 1440), the step the holiday rules walk in.
class BusinessCalendar {
 public:
  explicit BusinessCalendar(const BusinessDays& days);

  // Whether yyyymmdd (with its weekday, 0 = Sunday) is a business day.
  bool isBusinessDay(int32_t date, int weekday) const;
  bool isBusinessDayNumber(int64_t dayNumber) const;

  static int64_t dayNumberOf(int32_t date);
  static int32_t dateOf(int64_t dayNumber);
  static int weekdayOf(int64_t dayNumber);

 private:
  // The national holidays of one year, by day of the year (from 1).
  const std::vector<bool>& holidaysOf(int year) const;

  BusinessDays days_;
  // Computed on first use: a catch-up or a look ten years ahead asks for
  // the same few years again and again.
  mutable std::vector<std::pair<int, std::vector<bool>>> years_;
};
