/*
 * Calendar arithmetic for the scheduler: weekday computation, a sortable minute number, stepping
 * forward one day or back one minute, and range checks on a LocalTime.
 */
#include "schedule/ScheduleCalendar.h"

#include "pimbrel.h"

uint16_t ScheduleCalendar::weekdayOf(int year, int month, int day) {
  // Zeller's congruence.
  if (month < 3) {
    month += 12;
    year -= 1;
  }
  int k = year % 100;
  int j = year / 100;
  // Example: 2024-01-01 becomes month 13 of 2023, so k=23 and j=20; h = (1+36+23+5+5+100) % 7 = 2,
  // Zeller's Monday.
  int h = (day + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 = Saturday
  // Shifts Zeller's 0 = Saturday to 0 = Sunday: 2 gives 1, Monday.
  return static_cast<uint16_t>((h + 6) % 7);
}

LocalTime ScheduleCalendar::withWeekday(const LocalTime& time) {
  LocalTime dated = time;
  dated.dayOfWeek = weekdayOf(time.year, time.month, time.day);
  return dated;
}

uint32_t ScheduleCalendar::dayMinutes(const LocalTime& time) {
  // Unsigned on purpose: a year before 2000 wraps instead of being undefined.
  uint32_t days = (static_cast<uint32_t>(time.year) - 2000u) * 372u +
                  (static_cast<uint32_t>(time.month) - 1u) * 31u +
                  (static_cast<uint32_t>(time.day) - 1u);
  // Up to year 9999 the result stays below 2^32 (at most about 4.2854e9), which is the upper bound
  // isValidTime accepts.
  return days * MinutesPerDay + time.hour * 60u + time.minute;
}

void ScheduleCalendar::advanceDay(LocalTime& date) {
  date.dayOfWeek = static_cast<uint16_t>((date.dayOfWeek + 1) % 7);
  // The weekday advances first, so the caller's weekday must already be right.
  if (date.day == qorDayNumOfMonth(date.year, date.month)) {
    date.day = 1;
    if (date.month >= 12) {
      date.year++;
      date.month = 1;
    } else {
      date.month++;
    }
  } else {
    date.day++;
  }
}

bool ScheduleCalendar::isValidTime(const LocalTime& time) {
  return time.year >= 2000 && time.year <= 9999 && time.month >= 1 && time.month <= 12 &&
         time.day >= 1 && time.day <= qorDayNumOfMonth(time.year, time.month) && time.hour <= 23 &&
         time.minute <= 59;
}

// On January 1 it steps back to December 31 of the previous year; hour, minute and seconds stay
// zero from `day{}`.
LocalTime ScheduleCalendar::fallbackLastCheck(const LocalTime& now) {
  LocalTime day{};
  day.year = now.year;
  day.month = now.month;
  day.day = now.day;
  if (day.day > 1) {
    day.day--;
  } else if (day.month > 1) {
    day.month--;
    day.day = static_cast<uint16_t>(qorDayNumOfMonth(day.year, day.month));
  } else {
    day.year--;
    day.month = 12;
    day.day = 31;
  }
  return withWeekday(day);
}

LocalTime ScheduleCalendar::minuteBefore(const LocalTime& time) {
  LocalTime before = time;
  if (before.minute > 0) {
    before.minute--;
  } else if (before.hour > 0) {
    before.hour--;
    before.minute = 59;
  } else {
    // Only at midnight: the previous date with seconds cleared, while the other branches keep
    // `time`'s seconds.
    before = fallbackLastCheck(time);
    before.hour = 23;
    before.minute = 59;
  }
  return before;
}
