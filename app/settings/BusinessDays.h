#pragma once

#include <cstdint>
#include <vector>

// Which days the program counts as non-business days, for every setting
// alike. Dates are year*10000 + month*100 + day. The lists hold what the
// user entered, in the user's order; a date that names no day matches none.
class BusinessDays {
 public:
  struct Range {
    int32_t first = 0;
    int32_t last = 0;  // inclusive; a single day has last == first

    bool operator==(const Range& other) const { return first == other.first && last == other.last; }
  };

  bool saturday = true;          // Saturdays are off
  bool sunday = true;            // Sundays are off
  bool nationalHolidays = true;  // the holidays of the law are off
  bool yearEnd = false;          // 12/29 to 1/3 are off
  // Holidays beyond the law (a new one it does not know yet).
  std::vector<int32_t> extraHolidays;
  // Days the law makes holidays that are not (the law changed since).
  std::vector<int32_t> notHolidays;
  // The company's own holidays.
  std::vector<Range> companyHolidays;

  bool operator==(const BusinessDays& other) const;
  bool operator!=(const BusinessDays& other) const { return !(*this == other); }
  // Whether this is what a file without a calendar stands for.
  bool isDefault() const { return *this == BusinessDays(); }
};
