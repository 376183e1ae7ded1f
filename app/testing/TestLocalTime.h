#pragma once
// A LocalTime for a civil date whose weekday does not come from the code
// under test (H. Hinnant's days-from-civil algorithm).

#include <cstdint>

#include "platform/LocalTime.h"

inline int daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

inline LocalTime at(int y, int mo, int d, int h, int mi, int s = 0) {
  LocalTime t{};
  t.year = static_cast<uint16_t>(y);
  t.month = static_cast<uint16_t>(mo);
  t.day = static_cast<uint16_t>(d);
  t.dayOfWeek = static_cast<uint16_t>((daysFromCivil(y, mo, d) % 7 + 11) % 7);  // 1970-01-01: Thu
  t.hour = static_cast<uint16_t>(h);
  t.minute = static_cast<uint16_t>(mi);
  t.second = static_cast<uint16_t>(s);
  return t;
}
