/*
 * Decides whether a date is a business day by checking it, in a fixed order, against the extra
 * holidays, the company holiday ranges, the year-end days, the weekends and the national holidays.
 * The national holiday table of each year is built on first use and kept. Day numbers come from
 * RetryPlan's minute count divided by 1440, and weekdays are derived from those day numbers.
 */
#include "schedule/BusinessCalendar.h"

#include <algorithm>

#include "schedule/JapaneseHolidays.h"
#include "schedule/RetryPlan.h"

namespace {

int dayOfYear(int year, int month, int day) {
  // Days before each month in a common year; a leap year adds one from March on, so 2024-03-01
  // gives 59 + 1 + 1 = 61.
  static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kBefore[month - 1] + day + (leap && month > 2 ? 1 : 0);
}

}  // namespace

BusinessCalendar::BusinessCalendar(const BusinessDays& days) : days_(days) {}

int64_t BusinessCalendar::dayNumberOf(int32_t date) {
  LocalTime t{};
  t.year = static_cast<uint16_t>(date / 10000);
  t.month = static_cast<uint16_t>(date / 100 % 100);
  t.day = static_cast<uint16_t>(date % 100);
  // The time is midnight, so the division by 1440 is exact.
  return RetryPlan::minutesOf(t) / 1440;
}

int32_t BusinessCalendar::dateOf(int64_t dayNumber) {
  const LocalTime t = RetryPlan::timeOf(dayNumber * 1440);
  return t.year * 10000 + t.month * 100 + t.day;
}

int BusinessCalendar::weekdayOf(int64_t dayNumber) {
  // C++ % keeps the sign, so adding 11 lifts a remainder of -6..0 above zero: day 0 gives 4
  // (Thursday), day -1 gives 3.
  return static_cast<int>(((dayNumber % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

const std::vector<bool>& BusinessCalendar::holidaysOf(int year) const {
  // Linear search over one entry for each year asked for so far.
  for (const auto& known : years_)
    if (known.first == year) return known.second;
  // Indexed by day of the year from 1, so a leap year's day 366 fits.
  std::vector<bool> holidays(368, false);
  for (const JapaneseHolidays::Holiday& h : JapaneseHolidays::ofYear(year))
    holidays[static_cast<size_t>(dayOfYear(year, h.month, h.day))] = true;
  years_.emplace_back(year, std::move(holidays));
  return years_.back().second;
}

bool BusinessCalendar::isBusinessDay(int32_t date, int weekday) const {
  const int year = date / 10000;
  const int month = date / 100 % 100;
  const int day = date % 100;
  // Only the ranges of month and day are checked, not the length of the month.
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  if (std::find(days_.extraHolidays.begin(), days_.extraHolidays.end(), date) !=
      days_.extraHolidays.end())
    return false;
  for (const BusinessDays::Range& range : days_.companyHolidays)
    if (range.first <= date && date <= range.last) return false;
  if (days_.yearEnd && ((month == 12 && day >= 29) || (month == 1 && day <= 3))) return false;
  // The weekday comes from the caller and is not checked against the date.
  if (days_.saturday && weekday == 6) return false;
  if (days_.sunday && weekday == 0) return false;
  // notHolidays cancels only a national holiday; the same date still counts as off when it is a
  // weekend or a company holiday. Years outside the JapaneseHolidays range have no national
  // holidays.
  if (days_.nationalHolidays && year >= JapaneseHolidays::FirstYear &&
      year <= JapaneseHolidays::LastYear &&
      holidaysOf(year)[static_cast<size_t>(dayOfYear(year, month, day))] &&
      std::find(days_.notHolidays.begin(), days_.notHolidays.end(), date) ==
          days_.notHolidays.end())
    return false;
  return true;
}

bool BusinessCalendar::isBusinessDayNumber(int64_t dayNumber) const {
  return isBusinessDay(dateOf(dayNumber), weekdayOf(dayNumber));
}
