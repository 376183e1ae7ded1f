#pragma once

#include <cstdint>

#include "platform/LocalTime.h"

// The calendar the schedule runs on: a number that orders minutes, the walk
// from one day to the next, and the times it can order at all.
class ScheduleCalendar {
 public:
  static constexpr uint32_t MinutesPerDay = 1440;

  // A number that orders two times and tells whether they share a day:
  // every month counts 31 days and every year 372; seconds are ignored.
  // Its day number is dayMinutes / 1440. Years before 2000 are out of range.
  static uint32_t dayMinutes(const LocalTime& time);

  // Moves the date to the next calendar day, weekday included.
  static void advanceDay(LocalTime& date);

  // True for a real calendar date from 2000 to 9999 with a real time of day,
  // the range dayMinutes can order.
  static bool isValidTime(const LocalTime& time);

  // Where a catch-up starts when `lastCheck` cannot be used (zero, before
  // 2000, not a calendar date): 00:00 of the day before `now`, that minute
  // included.
  static LocalTime fallbackLastCheck(const LocalTime& now);

  // The minute before `time` (23:59 of the day before at midnight).
  static LocalTime minuteBefore(const LocalTime& time);

  // Day of the week of a calendar date, 0 = Sunday.
  static uint16_t weekdayOf(int year, int month, int day);
  // `time` with the weekday of its date, whatever it said before.
  static LocalTime withWeekday(const LocalTime& time);
};
