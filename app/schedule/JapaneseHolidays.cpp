#include "schedule/JapaneseHolidays.h"

#include <algorithm>

namespace {

const char kSubstitute[] = "休日";

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

// 0 Sunday .. 6 Saturday (Zeller's congruence, Gregorian).
int weekdayOf(int year, int month, int day) {
  if (month < 3) {
    month += 12;
    --year;
  }
  const int k = year % 100;
  const int j = year / 100;
  const int h = (day + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 Saturday
  return (h + 6) % 7;
}

// The day of the nth Monday of a month.
int nthMonday(int year, int month, int n) {
  const int first = weekdayOf(year, month, 1);
  return 1 + (8 - first) % 7 + 7 * (n - 1);
}

int dayOfYear(int year, int month, int day) {
  int count = day;
  for (int m = 1; m < month; ++m) count += daysIn(year, m);
  return count;
}

void dateOf(int year, int yearDay, int* month, int* day) {
  int m = 1;
  while (yearDay > daysIn(year, m)) yearDay -= daysIn(year, m++);
  *month = m;
  *day = yearDay;
}

// The holidays the law names ("国民の祝日"), before the days they make.
std::vector<JapaneseHolidays::Holiday> namedHolidays(int year) {
  std::vector<JapaneseHolidays::Holiday> days;
  auto add = [&days](int month, int day, const char* name) { days.push_back({month, day, name}); };
  add(1, 1, "元日");
  add(1, nthMonday(year, 1, 2), "成人の日");
  add(2, 11, "建国記念の日");
  if (year >= 2020) add(2, 23, "天皇誕生日");
  add(3, JapaneseHolidays::springEquinox(year), "春分の日");
  add(4, 29, year >= 2007 ? "昭和の日" : "みどりの日");
  add(5, 3, "憲法記念日");
  if (year >= 2007) add(5, 4, "みどりの日");
  add(5, 5, "こどもの日");
  // The Olympic years moved three of them next to the opening and closing.
  if (year == 2020) {
    add(7, 23, "海の日");
    add(7, 24, "スポーツの日");
    add(8, 10, "山の日");
  } else if (year == 2021) {
    add(7, 22, "海の日");
    add(7, 23, "スポーツの日");
    add(8, 8, "山の日");
  } else {
    add(7, year >= 2003 ? nthMonday(year, 7, 3) : 20, "海の日");
    if (year >= 2016) add(8, 11, "山の日");
  }
  add(9, year >= 2003 ? nthMonday(year, 9, 3) : 15, "敬老の日");
  add(9, JapaneseHolidays::autumnEquinox(year), "秋分の日");
  // The list of 2019 names the day by both of its names, the law's new one
  // taking effect in 2020.
  if (year < 2019)
    add(10, nthMonday(year, 10, 2), "体育の日");
  else if (year == 2019)
    add(10, nthMonday(year, 10, 2), "体育の日（スポーツの日）");
  else if (year >= 2022)
    add(10, nthMonday(year, 10, 2), "スポーツの日");
  add(11, 3, "文化の日");
  add(11, 23, "勤労感謝の日");
  if (year <= 2018) add(12, 23, "天皇誕生日");
  // The enthronement: two days held as holidays for 2019 only.
  if (year == 2019) {
    add(5, 1, "休日（祝日扱い）");
    add(10, 22, "休日（祝日扱い）");
  }
  std::sort(days.begin(), days.end(),
            [](const JapaneseHolidays::Holiday& a, const JapaneseHolidays::Holiday& b) {
              return a.month != b.month ? a.month < b.month : a.day < b.day;
            });
  return days;
}

}  // namespace

// The formula the almanac's equinox dates follow from 1980 to 2099, in
// millionths of a day so that no rounding of a double can move a day.
int JapaneseHolidays::springEquinox(int year) {
  const int n = year - 1980;
  return static_cast<int>((20843100LL + 242194LL * n) / 1000000LL) - n / 4;
}

int JapaneseHolidays::autumnEquinox(int year) {
  const int n = year - 1980;
  return static_cast<int>((23248800LL + 242194LL * n) / 1000000LL) - n / 4;
}

std::vector<JapaneseHolidays::Holiday> JapaneseHolidays::ofYear(int year) {
  if (year < FirstYear || year > LastYear) return {};
  const int length = leap(year) ? 366 : 365;
  // By day of the year: the named holidays first, then what they make.
  std::vector<const char*> names(static_cast<size_t>(length) + 2, nullptr);
  std::vector<bool> named(names.size(), false);
  for (const Holiday& h : namedHolidays(year)) {
    const int at = dayOfYear(year, h.month, h.day);
    names[static_cast<size_t>(at)] = h.name;
    named[static_cast<size_t>(at)] = true;
  }
  // A named holiday on a Sunday makes the next day that is none a holiday
  // (until 2006: only the Monday after it).
  std::vector<bool> substitute(names.size(), false);
  for (int at = 1; at <= length; ++at) {
    if (!named[static_cast<size_t>(at)]) continue;
    int month = 0;
    int day = 0;
    dateOf(year, at, &month, &day);
    if (weekdayOf(year, month, day) != 0) continue;
    int next = at + 1;
    if (year >= 2007)
      while (next <= length && named[static_cast<size_t>(next)]) ++next;
    if (next <= length && !named[static_cast<size_t>(next)]) {
      names[static_cast<size_t>(next)] = kSubstitute;
      substitute[static_cast<size_t>(next)] = true;
    }
  }
  // A day between two named holidays is a holiday itself (until 2006: not
  // when it is a Sunday or a substitute holiday already).
  for (int at = 2; at < length; ++at) {
    if (named[static_cast<size_t>(at)] || !named[static_cast<size_t>(at - 1)] ||
        !named[static_cast<size_t>(at + 1)])
      continue;
    int month = 0;
    int day = 0;
    dateOf(year, at, &month, &day);
    if (year < 2007 && (weekdayOf(year, month, day) == 0 || substitute[static_cast<size_t>(at)]))
      continue;
    names[static_cast<size_t>(at)] = kSubstitute;
  }
  std::vector<Holiday> out;
  for (int at = 1; at <= length; ++at) {
    if (!names[static_cast<size_t>(at)]) continue;
    Holiday h{0, 0, names[static_cast<size_t>(at)]};
    dateOf(year, at, &h.month, &h.day);
    out.push_back(h);
  }
  return out;
}

const char* JapaneseHolidays::nameOf(int year, int month, int day) {
  for (const Holiday& h : ofYear(year))
    if (h.month == month && h.day == day) return h.name;
  return nullptr;
}
