#pragma once

#include <vector>

// Japan's national holidays by the rules of the holiday law as it stands,
// for 2000 to 2099: the fixed days, the Mondays, the equinoxes from the
// astronomical formula, the substitute holiday after a Sunday holiday, the
// citizens' holiday between two holidays, and the one-off days and moves of
// 2019 to 2021. The names are the Cabinet Office's, Shift_JIS; a substitute
// or citizens' holiday is "休日". The law changes: a user's own list of
// holidays and of days that are not goes over these rules (elsewhere).
class JapaneseHolidays {
 public:
  static constexpr int FirstYear = 2000;
  static constexpr int LastYear = 2099;

  struct Holiday {
    int month;
    int day;
    const char* name;
  };

  // The holidays of a year in date order; none outside FirstYear..LastYear.
  static std::vector<Holiday> ofYear(int year);
  // The name of the holiday on that day, or null when it is none.
  static const char* nameOf(int year, int month, int day);

  // The day of March (spring) or September (autumn) of the equinox.
  static int springEquinox(int year);
  static int autumnEquinox(int year);
};
