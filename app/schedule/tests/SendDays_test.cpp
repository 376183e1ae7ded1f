// The days a setting sends on, over the business calendar: the month's last
// day, every n weeks, and each holiday rule on holidays, weekends and long
// runs of days off.
#include "schedule/SendDays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schedule/BusinessCalendar.h"
#include "schedule/NextSend.h"
#include "schedule/RetryPlan.h"
#include "settings/BusinessDays.h"
#include "settings/MailSetting.h"
#include "testing/TestLocalTime.h"

namespace {

const uint32_t kAllMonths = 0xFFF;
const uint32_t kAllWeekdays = 0x7F;
const uint32_t kMonday = 1u << 1;
const uint32_t kTuesday = 1u << 2;
const uint32_t kFriday = 1u << 5;

struct Row {
  const char* name;
  uint32_t weekMask;
  uint32_t dayMask;
  int32_t holidayRule;
  int32_t everyWeeks;
  int32_t startDate;
  LocalTime from, to;  // the days looked at, both included
  // The days it sends on, "m/d", with "<m/d" after a day an occurrence
  // moved to from m/d.
  std::vector<std::string> sends;
  BusinessDays calendar = BusinessDays();
};

std::vector<std::string> sendDays(const Row& row) {
  MailSetting setting;
  setting.flags = MailSetting::Enabled;
  setting.operation = MailSetting::Or;
  setting.weekMask = row.weekMask;
  setting.dayMask = row.dayMask;
  setting.monthMask = kAllMonths;
  setting.startDate = row.startDate;
  setting.holidayRule = row.holidayRule;
  setting.everyWeeks = row.everyWeeks;
  const BusinessCalendar calendar(row.calendar);
  std::vector<std::string> out;
  for (int64_t m = RetryPlan::minutesOf(row.from); m <= RetryPlan::minutesOf(row.to); m += 1440) {
    const LocalTime t = RetryPlan::timeOf(m);
    const LocalTime day = at(t.year, t.month, t.day, 0, 0);
    LocalTime movedFrom{};
    if (!SendDays::sendsOn(day, setting, calendar, &movedFrom)) continue;
    std::string text = std::to_string(day.month) + "/" + std::to_string(day.day);
    if (movedFrom.year != 0)
      text += "<" + std::to_string(movedFrom.month) + "/" + std::to_string(movedFrom.day);
    out.push_back(text);
  }
  return out;
}

BusinessDays yearEndAndCompany() {
  BusinessDays days;
  days.yearEnd = true;
  days.companyHolidays = {{20261228, 20261228}};
  return days;
}

TEST(SendDays, LastDayOfMonthEveryWeeksAndTheHolidayRules) {
  const uint32_t last = MailSetting::LastDayOfMonth;
  const Row rows[] = {
      // Leap and short months: 2/29 in 2024, 2/28 in 2025, 4/30.
      {"last day, leap year",
       0,
       last,
       SendDays::Send,
       0,
       20000101,
       at(2024, 1, 1, 0, 0),
       at(2024, 4, 30, 0, 0),
       {"1/31", "2/29", "3/31", "4/30"}},
      {"last day, short February",
       0,
       last,
       SendDays::Send,
       0,
       20000101,
       at(2025, 2, 1, 0, 0),
       at(2025, 3, 1, 0, 0),
       {"2/28"}},
      // The last business day of the month: 1/31 and 2/28 are Saturdays,
      // 5/31 a Sunday.
      {"last business day",
       0,
       last,
       SendDays::Previous,
       0,
       20000101,
       at(2026, 1, 1, 0, 0),
       at(2026, 5, 31, 0, 0),
       {"1/30<1/31", "2/27<2/28", "3/31", "4/30", "5/29<5/31"}},
      // 春分の日 2026 is Friday 3/20.
      {"Friday holiday, send",
       kFriday,
       0,
       SendDays::Send,
       0,
       20000101,
       at(2026, 3, 16, 0, 0),
       at(2026, 3, 24, 0, 0),
       {"3/20"}},
      {"Friday holiday, skip",
       kFriday,
       0,
       SendDays::Skip,
       0,
       20000101,
       at(2026, 3, 16, 0, 0),
       at(2026, 3, 24, 0, 0),
       {}},
      {"Friday holiday, previous",
       kFriday,
       0,
       SendDays::Previous,
       0,
       20000101,
       at(2026, 3, 16, 0, 0),
       at(2026, 3, 24, 0, 0),
       {"3/19<3/20"}},
      {"Friday holiday, next",
       kFriday,
       0,
       SendDays::Next,
       0,
       20000101,
       at(2026, 3, 16, 0, 0),
       at(2026, 3, 24, 0, 0),
       {"3/23<3/20"}},
      // Golden Week 2026: Tuesday 5/5 is off, and so is Wednesday 5/6.
      {"Tuesday in Golden Week, next",
       kTuesday,
       0,
       SendDays::Next,
       0,
       20000101,
       at(2026, 4, 27, 0, 0),
       at(2026, 5, 13, 0, 0),
       {"4/28", "5/7<5/5", "5/12"}},
      // Saturday and Sunday selected, moved to Monday: once, not twice.
      {"weekend to Monday, once",
       1u | 1u << 6,
       0,
       SendDays::Next,
       0,
       20000101,
       at(2026, 6, 1, 0, 0),
       at(2026, 6, 9, 0, 0),
       {"6/1<5/30", "6/8<6/6"}},
      // Every day, over the year end with 12/28 a company day: the days off
      // go on the last business day before, which sends anyway, and after.
      {"every day over the year end, previous",
       kAllWeekdays,
       0,
       SendDays::Previous,
       0,
       20000101,
       at(2026, 12, 24, 0, 0),
       at(2027, 1, 5, 0, 0),
       {"12/24", "12/25", "1/4", "1/5"},
       yearEndAndCompany()},
      {"every day over the year end, next",
       kAllWeekdays,
       0,
       SendDays::Next,
       0,
       20000101,
       at(2026, 12, 24, 0, 0),
       at(2027, 1, 5, 0, 0),
       {"12/24", "12/25", "1/4", "1/5"},
       yearEndAndCompany()},
      // Every other Monday from the week of Sunday 2026/12/20, across the
      // year end.
      {"every other week",
       kMonday,
       0,
       SendDays::Send,
       2,
       20261220,
       at(2026, 12, 14, 0, 0),
       at(2027, 1, 31, 0, 0),
       {"12/21", "1/4", "1/18"}},
      // Counted from the week of the start date (Sunday 12/20), not from
      // the start date itself; 12/21 lies before it.
      {"every third week from a Wednesday",
       kMonday,
       0,
       SendDays::Send,
       3,
       20261223,
       at(2026, 12, 14, 0, 0),
       at(2027, 2, 1, 0, 0),
       {"1/11", "2/1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(sendDays(row), row.sends);
  }
}

// What the calendar counts as off: the weekend and the holidays as chosen,
// the year end, the user's own days, and holidays the law no longer has.
TEST(BusinessCalendar, TheUsersChoicesOverTheHolidays) {
  BusinessDays days;
  days.saturday = false;
  days.extraHolidays = {20270315};
  days.notHolidays = {20270211};
  days.companyHolidays = {{20270810, 20270816}};
  const BusinessCalendar calendar(days);
  const struct {
    int32_t date;
    bool business;
  } cases[] = {
      {20270313, true},                     // Saturday, worked
      {20270314, false},                    // Sunday
      {20270315, false},                    // the user's extra holiday
      {20270211, true},                     // 建国記念の日, declared no holiday
      {20270321, false},                    // 春分の日 (a Sunday)
      {20270322, false},                    // its substitute
      {20270810, false},                    // the company's first day
      {20270816, false},                    // and its last
      {20270817, true},  {20261230, true},  // the year end is worked unless chosen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    const int64_t day = BusinessCalendar::dayNumberOf(c.date);
    EXPECT_EQ(calendar.isBusinessDayNumber(day), c.business);
  }
  BusinessDays none;
  none.saturday = none.sunday = none.nationalHolidays = false;
  EXPECT_TRUE(BusinessCalendar(none).isBusinessDay(20270101, 5));
}

// The next send and the send plan's reasons see the same days: a move says
// where the occurrence came from, and a setting whose every day is off says
// so instead of naming no date.
TEST(SendDays, NextSendTellsAMoveAndASettingThatIsAlwaysOff) {
  MailSetting friday;
  friday.flags = MailSetting::Enabled;
  friday.weekMask = kFriday;
  friday.monthMask = kAllMonths;
  friday.sendTimes[0] = 900;
  friday.holidayRule = SendDays::Previous;
  const BusinessCalendar calendar((BusinessDays()));
  const NextSend moved = NextSend::find(friday, at(2026, 3, 18, 12, 0), calendar);
  ASSERT_TRUE(moved.sends());
  EXPECT_EQ(moved.when.day, 19);
  EXPECT_TRUE(moved.moved);
  EXPECT_EQ(moved.movedFrom.day, 20);
  const NextSend plain = NextSend::find(friday, at(2026, 3, 21, 12, 0), calendar);
  EXPECT_EQ(plain.when.day, 27);
  EXPECT_FALSE(plain.moved);

  MailSetting weekend = friday;
  weekend.weekMask = 1u | 1u << 6;
  weekend.holidayRule = SendDays::Skip;
  EXPECT_EQ(NextSend::find(weekend, at(2026, 3, 18, 12, 0), calendar).reason,
            NextSend::NoBusinessDay);
  weekend.holidayRule = SendDays::Send;
  EXPECT_TRUE(NextSend::find(weekend, at(2026, 3, 18, 12, 0), calendar).sends());
}

}  // namespace
