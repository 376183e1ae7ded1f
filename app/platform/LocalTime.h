#pragma once

#include <cstdint>

// Local wall-clock time, laid out like the Win32 SYSTEMTIME so it can be
// filled by GetLocalTime and stored as is in the save file's header.
struct LocalTime {
  uint16_t year;
  uint16_t month;
  uint16_t dayOfWeek;  // 0 = Sunday
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};
static_assert(sizeof(LocalTime) == 16, "LocalTime must match SYSTEMTIME");
