/*
 * Finds the mail occurrences that fall due in a span of minutes. catchUp splits a span that
 * crosses midnight into one scanDay call per calendar day, each with its own bounds, and scanRange
 * scans a single day. scanDay tests each slot's setting against the day and then each send time
 * against the bounds, and passes over occurrences the store's marks hold. It appends the rest as
 * DueMail entries. isDateDue, with inItsWeek, is the selection test without the holiday rule.
 */
#include "schedule/DueScan.h"

#include <algorithm>
#include <cstdio>

#include "platform/ActivityLog.h"
#include "schedule/BusinessCalendar.h"
#include "schedule/RetryPlan.h"
#include "schedule/SendDays.h"
#include "schedule/ScheduleCalendar.h"
#include "settings/MailSetting.h"
#include "settings/OccurrenceMarks.h"
#include "settings/SettingsStore.h"
#include "pimbrel.h"

namespace {

// Its length must stay 17: the static_assert below ties it to PrefixLength, which occurrenceOf
// skips to reach the date.
const char kReasonPrefix[] = "send mail timer: ";

// Writes exactly two digits, so callers keep value within 0..99; 7 gives "07".
char* putTwoDigits(char* out, unsigned value) {
  *out++ = static_cast<char>('0' + value / 10);
  *out++ = static_cast<char>('0' + value % 10);
  return out;
}

// A catch-up may write tens of thousands of reason lines, so the common case
// is put together by hand; anything unusual (a send time from a damaged
// file, say) goes through snprintf, which gives the same text.
void formatReason(char (&out)[128], const LocalTime& date, int32_t sendTime, int i, int j) {
  // Each bound keeps a field at the width the snprintf format gives it, so both paths write the
  // same text. For example, 2024/3/5 with send time 930, i 3 and j 0 gives "send mail timer:
  // 2024/03/05 09:30: i=3,j=0". The longest such line is 45 bytes with its terminator.
  if (date.year >= 1000 && date.year <= 9999 && date.month <= 99 && date.day <= 99 &&
      sendTime >= 0 && sendTime <= 9999 && i >= 1 && i <= 99 && j >= 0 && j <= 99) {
    char* p = out;
    for (const char* c = kReasonPrefix; *c; ++c) *p++ = *c;
    p = putTwoDigits(p, date.year / 100u);
    p = putTwoDigits(p, date.year % 100u);
    *p++ = '/';
    p = putTwoDigits(p, date.month);
    *p++ = '/';
    p = putTwoDigits(p, date.day);
    *p++ = ' ';
    p = putTwoDigits(p, static_cast<unsigned>(sendTime / 100));
    *p++ = ':';
    p = putTwoDigits(p, static_cast<unsigned>(sendTime % 100));
    for (const char* c = ": i="; *c; ++c) *p++ = *c;
    // i and j take one or two digits, as %d does for 0..99.
    if (i >= 10) *p++ = static_cast<char>('0' + i / 10);
    *p++ = static_cast<char>('0' + i % 10);
    *p++ = ',';
    *p++ = 'j';
    *p++ = '=';
    if (j >= 10) *p++ = static_cast<char>('0' + j / 10);
    *p++ = static_cast<char>('0' + j % 10);
    *p = '\0';
    return;
  }
  char when[64];
  std::snprintf(when, sizeof when, "%4d/%02d/%02d %02d:%02d", date.year, date.month, date.day,
                sendTime / 100, sendTime % 100);
  // sizeof out is 128 here because out is a reference to the array, so snprintf truncates rather
  // than overruns.
  std::snprintf(out, sizeof out, "%s%s: i=%d,j=%d", kReasonPrefix, when, i, j);
}

// Every n weeks: weeks run Sunday to Saturday, as the weekday selection,
// and count from the week of the start date.
bool inItsWeek(const LocalTime& date, const MailSetting& setting) {
  // A count above 8 is taken as 8, and 0 or 1 lets every week pass.
  const int32_t every = std::min<int32_t>(setting.everyWeeks, 8);
  if (every <= 1) return true;
  const int32_t start = setting.startDate;
  LocalTime first{};
  first.year = static_cast<uint16_t>(start / 10000);
  first.month = static_cast<uint16_t>(start / 100 % 100);
  first.day = static_cast<uint16_t>(start % 100);
  // A start date that is no calendar date gives no week to count from, so every week passes.
  if (first.year < 1970 || first.month < 1 || first.month > 12 || first.day < 1 || first.day > 31)
    return true;
  // minutesOf counts from 1970-01-01, so dividing by 1440 numbers the days with that date as 0.
  const int64_t firstDay = RetryPlan::minutesOf(first) / 1440;
  const int64_t day = RetryPlan::minutesOf(date) / 1440;
  // Day numbers count from a Thursday: +4 makes Sunday the first of a week.
  const int64_t weeks = (day + 4) / 7 - (firstDay + 4) / 7;
  // Weeks before the start week never pass. For example, a start on Wednesday 1970-01-07 is day 6,
  // in week (6+4)/7 = 1. Sunday 1970-01-18 is day 17, in week 3, so with every 2 weeks it passes.
  return weeks >= 0 && weeks % every == 0;
}

}  // namespace

static_assert(sizeof kReasonPrefix - 1 == 17, "DueScan::PrefixLength");

void DueScan::reasonLine(char (&out)[128], const LocalTime& due, int slot, int timeIndex) {
  // The text numbers slots from 1, so slot 0 reads i=1. 14:05 becomes send time 1405.
  formatReason(out, due, due.hour * 100 + due.minute, slot + 1, timeIndex);
}

bool DueScan::isDateDue(const LocalTime& date, const MailSetting& setting) {
  int32_t ymd = date.year * 10000 + date.month * 100 + date.day;
  // The period is inclusive and compared as YYYYMMDD numbers, so 2024-03-05 is 20240305.
  if (ymd < setting.startDate || ymd > setting.endDate) return false;
  // Out-of-range fields select nothing rather than shift past the mask.
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 || date.dayOfWeek > 6)
    return false;
  // Bit 0 of monthMask is January.
  if (!(setting.monthMask & (1u << (date.month - 1)))) return false;
  if (!inItsWeek(date, setting)) return false;
  // A day hits by its own bit (day 1 is bit 0) or, with LastDayOfMonth set, by equalling
  // qorDayNumOfMonth for its year and month.
  bool dayHit = (setting.dayMask & (1u << (date.day - 1))) != 0 ||
                ((setting.dayMask & MailSetting::LastDayOfMonth) != 0 &&
                 date.day == qorDayNumOfMonth(date.year, date.month));
  bool weekHit = (setting.weekMask & (1u << date.dayOfWeek)) != 0;
  switch (setting.operation) {
    case MailSetting::Or: return dayHit || weekHit;
    case MailSetting::And: return dayHit && weekHit;
    case MailSetting::Xor: return dayHit != weekHit;
    // An unknown operation selects no date.
    default: return false;
  }
}

void DueScan::scanRange(const LocalTime& date, uint32_t upper, uint32_t lower, unsigned mode,
                        std::vector<DueMail>& mails) const {
  // Builds the business calendar on every call, whereas catchUp builds it once for all the days it
  // walks.
  scanDay(date, upper, lower, mode, BusinessCalendar(store_.businessDays()), mails);
}

void DueScan::scanDay(const LocalTime& date, uint32_t upper, uint32_t lower, unsigned mode,
                      const BusinessCalendar& calendar, std::vector<DueMail>& mails) const {
  // Send times are placed on the day that holds lower: lower rounded down to a whole day.
  const uint32_t dayStart =
      lower / ScheduleCalendar::MinutesPerDay * ScheduleCalendar::MinutesPerDay;
  const OccurrenceMarks& marks = store_.marks();
  const int32_t ymd = date.year * 10000 + date.month * 100 + date.day;
  for (int i = 0; i < SettingsStore::SlotCount; ++i) {
    const MailSetting* setting = store_.snapshotSlot(i);
    if (!setting || !setting->isEnabled() || !SendDays::sendsOn(date, *setting, calendar)) continue;
    for (int j = 0; j < 12; ++j) {
      if (!(setting->timeMask & (1u << j))) continue;
      // At start-up, a setting without sendsUnsent adds nothing.
      if ((mode & StartUp) && !setting->sendsUnsent()) continue;
      const int32_t t = setting->sendTimes[j];
      const uint32_t c = dayStart + static_cast<uint32_t>(t / 100 * 60 + t % 100);
      // For example, with lower at 10:00 and upper at 10:30 of the day, 10:15 and 10:30 count;
      // 10:00 counts only with LowerInclusive.
      const bool due = (lower < c && c <= upper) || (c == lower && (mode & LowerInclusive));
      if (!due) continue;
      char reason[128];
      // The reason is built before the mark check because the skip line logs its occurrence part.
      formatReason(reason, date, t, i + 1, j);
      if (!marks.empty()) {
        // Marks are looked up by the 0-based slot, the date as YYYYMMDD and the send time as HHMM.
        if (const OccurrenceMarks::Mark* mark = marks.find(i, ymd, t)) {
          log_.write(1,
                     mark->kind == OccurrenceMarks::SentEarly ? "skipped as sent early: %s"
                                                              : "skipped by user: %s",
                     occurrenceOf(reason));
          continue;
        }
      }
      DueMail mail;
      mail.setting = setting->clone();
      mail.reason = reason;
      // Mails come slot by slot, then by time index, not by time of day.
      mail.due = date;
      mail.due.hour = static_cast<uint16_t>(t / 100);
      mail.due.minute = static_cast<uint16_t>(t % 100);
      mail.due.second = 0;
      mail.due.milliseconds = 0;
      mail.slot = i;
      mail.timeIndex = j;
      mails.push_back(std::move(mail));
    }
  }
}

void DueScan::catchUp(const LocalTime& from, const LocalTime& now, unsigned mode,
                      std::vector<DueMail>& mails) const {
  const uint32_t perDay = ScheduleCalendar::MinutesPerDay;
  const uint32_t n = ScheduleCalendar::dayMinutes(now);
  uint32_t s = ScheduleCalendar::dayMinutes(from);
  const BusinessCalendar calendar(store_.businessDays());
  // A span within one day needs a single scan.
  if (s / perDay == n / perDay) {
    scanDay(now, n, s, mode, calendar, mails);
    return;
  }
  // The weekday of every day walked comes from this one; trust the date.
  LocalTime day = ScheduleCalendar::withWeekday(from);
  LocalTime dayEnd = day;
  // Hour 24 puts the upper bound of each walked day at its end, so every send time after s on that
  // day falls inside it.
  dayEnd.hour = 24;
  dayEnd.minute = 0;
  dayEnd.second = 0;
  dayEnd.milliseconds = 0;
  // Both dates are valid, so the walk reaches today's day number exactly.
  while (s / perDay < n / perDay) {
    scanDay(day, ScheduleCalendar::dayMinutes(dayEnd), s, mode, calendar, mails);
    ScheduleCalendar::advanceDay(day);
    ScheduleCalendar::advanceDay(dayEnd);
    day.hour = 0;
    day.minute = 0;
    day.second = 0;
    day.milliseconds = 0;
    // From the second day on, lower is midnight, and a 00:00 send time equals it, so equality must
    // count.
    mode |= LowerInclusive;
    s = ScheduleCalendar::dayMinutes(day);
  }
  // For example, from Monday 23:50 to Wednesday 00:10 this scans Monday (23:50, 24:00], Tuesday
  // [00:00, 24:00] and Wednesday [00:00, 00:10].
  scanDay(now, n, s, mode | LowerInclusive, calendar, mails);
}
