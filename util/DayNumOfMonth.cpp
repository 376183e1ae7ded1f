#include "pimbrel.h"

namespace {
const int kDaysInMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
}  // namespace

extern "C" int qorDayNumOfMonth(int year, int month) {
  // Callers validate the month; anything outside the table must not read past it.
  if (month < 0 || month > 12) return 0;
  int days = kDaysInMonth[month];
  if (month == 2 && isLeapYear(year)) ++days;
  return days;
}
