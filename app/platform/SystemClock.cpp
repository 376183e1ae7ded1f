/*
 * Fills LocalTime from the local wall clock and counts milliseconds on a monotonic clock, by Win32
 * calls on Windows and POSIX ones elsewhere.
 */
#include "platform/SystemClock.h"

#ifdef _WIN32
#include <windows.h>

#include <cstring>
#else
#include <algorithm>
#include <ctime>
#endif

LocalTime SystemClock::now() const {
  LocalTime time{};
#ifdef _WIN32
  static_assert(sizeof(SYSTEMTIME) == sizeof(LocalTime), "LocalTime mirrors SYSTEMTIME");
  SYSTEMTIME system;
  GetLocalTime(&system);
  // Copied whole, which the static_assert and LocalTime's matching field order allow.
  std::memcpy(&time, &system, sizeof time);
#else
  timespec spec{};
  clock_gettime(CLOCK_REALTIME, &spec);
  tm parts{};
  localtime_r(&spec.tv_sec, &parts);
  time.year = static_cast<uint16_t>(parts.tm_year + 1900);
  time.month = static_cast<uint16_t>(parts.tm_mon + 1);
  time.dayOfWeek = static_cast<uint16_t>(parts.tm_wday);
  time.day = static_cast<uint16_t>(parts.tm_mday);
  time.hour = static_cast<uint16_t>(parts.tm_hour);
  time.minute = static_cast<uint16_t>(parts.tm_min);
  // A leap second (tm_sec 60) is held at 59.
  time.second = static_cast<uint16_t>(std::min(parts.tm_sec, 59));
  time.milliseconds = static_cast<uint16_t>(spec.tv_nsec / 1000000);
#endif
  return time;
}

// Milliseconds since an unspecified start, unaffected by changes to the wall clock; only the
// difference between two calls means anything.
uint64_t SystemClock::ticks() const {
#ifdef _WIN32
  return GetTickCount64();
#else
  timespec spec{};
  clock_gettime(CLOCK_MONOTONIC, &spec);
  return static_cast<uint64_t>(spec.tv_sec) * 1000u +
         static_cast<uint64_t>(spec.tv_nsec) / 1000000u;
#endif
}
