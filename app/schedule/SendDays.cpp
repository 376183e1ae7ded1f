/*
 * Decides whether a setting sends on a given day by combining the days DueScan finds due with the
 * setting's holiday rule over a BusinessCalendar. Under Previous and Next, sendsOn walks the
 * adjacent non-business days to find an occurrence to pull onto this business day.
 */
#include "schedule/SendDays.h"

#include "schedule/BusinessCalendar.h"
#include "schedule/DueScan.h"
#include "settings/MailSetting.h"

namespace {

// Converts a calendar day number to a LocalTime with its weekday, because isDateDue takes a
// LocalTime.
LocalTime dateAt(int64_t dayNumber) {
  const int32_t date = BusinessCalendar::dateOf(dayNumber);
  LocalTime t{};
  t.year = static_cast<uint16_t>(date / 10000);
  t.month = static_cast<uint16_t>(date / 100 % 100);
  t.day = static_cast<uint16_t>(date % 100);
  t.dayOfWeek = static_cast<uint16_t>(BusinessCalendar::weekdayOf(dayNumber));
  return t;
}

}  // namespace

SendDays::HolidayRule SendDays::holidayRuleOf(const MailSetting& setting) {
  return setting.holidayRule >= Send && setting.holidayRule <= Next
             ? static_cast<HolidayRule>(setting.holidayRule)
             : Send;
}

bool SendDays::sendsOn(const LocalTime& date, const MailSetting& setting,
                       const BusinessCalendar& calendar, LocalTime* movedFrom) {
  const HolidayRule rule = holidayRuleOf(setting);
  // Send ignores business days entirely.
  if (rule == Send) return DueScan::isDateDue(date, setting);
  const int32_t ymd = date.year * 10000 + date.month * 100 + date.day;
  if (!calendar.isBusinessDay(ymd, date.dayOfWeek)) return false;
  if (DueScan::isDateDue(date, setting)) return true;
  if (rule == Skip) return false;
  // The non-business days next to this one, towards where their
  // occurrences come from: after it for Previous, before it for Next.
  const int64_t today = BusinessCalendar::dayNumberOf(ymd);
  // Previous looks forward, since later holidays move their occurrences back here; Next looks
  // backward.
  const int step = rule == Previous ? 1 : -1;
  bool found = false;
  for (int k = 1; k <= MaxRun; ++k) {
    const int64_t other = today + step * k;
    // The run of non-business days ends at a business day, and found tells whether any occurrence
    // in it moved here.
    if (calendar.isBusinessDayNumber(other)) return found;
    const LocalTime day = dateAt(other);
    // Looking back, the earliest day is the last one seen.
    if (DueScan::isDateDue(day, setting) && (!found || rule == Next)) {
      found = true;
      if (movedFrom) *movedFrom = day;
    }
  }
  return false;
}
