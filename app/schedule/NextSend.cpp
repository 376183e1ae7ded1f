#include "schedule/NextSend.h"

#include <cstdint>

#include "schedule/BusinessCalendar.h"
#include "schedule/DueScan.h"
#include "schedule/ScheduleCalendar.h"
#include "schedule/SendDays.h"
#include "settings/MailSetting.h"
#include "settings/OccurrenceMarks.h"

namespace {

const uint32_t kTimeSlots = 12;
const uint32_t kAllWeekdays = 0x7Fu;
const uint32_t kAllDays = 0x7FFFFFFFu;

int32_t dateNumber(const LocalTime& t) { return t.year * 10000 + t.month * 100 + t.day; }

// Minute of the day of send-time slot j, or -1 when the slot is off or holds
// no time of day (a damaged record), which no day's scan can reach.
int slotMinute(const MailSetting& setting, uint32_t j) {
  if (!(setting.timeMask & (1u << j))) return -1;
  const int32_t t = setting.sendTimes[j];
  if (t < 0 || t / 100 > 23 || t % 100 > 59) return -1;
  return t / 100 * 60 + t % 100;
}

// The earliest send-time slot after minute `after` of the day (-1: any), or
// -1 when there is none.
int firstSlotAfter(const MailSetting& setting, int after) {
  int best = -1;
  int bestMinute = 0;
  for (uint32_t j = 0; j < kTimeSlots; ++j) {
    const int minute = slotMinute(setting, j);
    if (minute > after && (best < 0 || minute < bestMinute)) {
      best = static_cast<int>(j);
      bestMinute = minute;
    }
  }
  return best;
}

// Whether the operator can turn the weekday and day selections into any date
// at all; isDateDue answers for each date, this only for the selections.
bool canCombine(const MailSetting& setting) {
  const bool anyWeekday = (setting.weekMask & kAllWeekdays) != 0;
  const bool anyDay = (setting.dayMask & (kAllDays | MailSetting::LastDayOfMonth)) != 0;
  switch (setting.operation) {
    case MailSetting::Or: return anyWeekday || anyDay;
    case MailSetting::And: return anyWeekday && anyDay;
    case MailSetting::Xor:
      // Every weekday and every day ticked: both always hit, so never one alone.
      return (anyWeekday || anyDay) && !((setting.weekMask & kAllWeekdays) == kAllWeekdays &&
                                         (setting.dayMask & kAllDays) == kAllDays);
    default: return false;
  }
}

NextSend never(NextSend::Reason reason) {
  NextSend next;
  next.reason = reason;
  return next;
}

}  // namespace

NextSend NextSend::find(const MailSetting& setting, const LocalTime& now) {
  return find(setting, now, BusinessCalendar(BusinessDays()));
}

NextSend NextSend::find(const MailSetting& setting, const LocalTime& now,
                        const BusinessCalendar& calendar) {
  static const OccurrenceMarks none;
  return find(setting, now, calendar, none, -1);
}

NextSend NextSend::find(const MailSetting& setting, const LocalTime& now,
                        const BusinessCalendar& calendar, const OccurrenceMarks& marks, int slot) {
  if (!setting.isEnabled()) return never(Disabled);
  if (firstSlotAfter(setting, -1) < 0) return never(NoSendTime);
  if (!(setting.monthMask & 0xFFFu)) return never(NoMonth);
  if (!canCombine(setting)) return never(NoDayCombination);
  if (!ScheduleCalendar::isValidTime(now)) return never(NoDateInValidity);
  if (dateNumber(now) > setting.endDate) return never(ValidityOver);

  const int32_t horizon = (now.year + HorizonYears) * 10000 + now.month * 100 + now.day;
  const int32_t last = setting.endDate < horizon ? setting.endDate : horizon;
  LocalTime day = now;
  day.second = 0;
  day.milliseconds = 0;
  // Today only the send times after this minute are still to come.
  int after = now.hour * 60 + now.minute;
  bool anyDue = false;
  bool anyMarked = false;
  while (dateNumber(day) <= last) {
    // A day it is due on with a send time still to come, should its rule skip it.
    anyDue = anyDue || (DueScan::isDateDue(day, setting) && firstSlotAfter(setting, after) >= 0);
    LocalTime movedFrom{};
    if (SendDays::sendsOn(day, setting, calendar, &movedFrom)) {
      int j = firstSlotAfter(setting, after);
      // A marked time passes the minute: a second send time there is the
      // same occurrence.
      while (j >= 0 && !marks.empty() &&
             marks.find(slot, dateNumber(day), setting.sendTimes[j]) != nullptr) {
        anyMarked = true;
        j = firstSlotAfter(setting, slotMinute(setting, static_cast<uint32_t>(j)));
      }
      if (j >= 0) {
        NextSend next;
        next.reason = Sends;
        next.moved = movedFrom.year != 0;
        next.movedFrom = movedFrom;
        next.when = day;
        next.when.hour = static_cast<uint16_t>(setting.sendTimes[j] / 100);
        next.when.minute = static_cast<uint16_t>(setting.sendTimes[j] % 100);
        next.timeSlot = j;
        return next;
      }
    }
    ScheduleCalendar::advanceDay(day);
    after = -1;
  }
  if (anyMarked) return never(AllSettled);
  return never(anyDue ? NoBusinessDay : NoDateInValidity);
}

bool NextSend::before(const NextSend& other) const {
  if (!sends()) return false;
  if (!other.sends()) return true;
  const int32_t date = dateNumber(when);
  const int32_t otherDate = dateNumber(other.when);
  if (date != otherDate) return date < otherDate;
  return when.hour * 60 + when.minute < other.when.hour * 60 + other.when.minute;
}

const char* NextSend::reasonText(Reason reason) {
  switch (reason) {
    case Disabled: return "無効です";
    case NoSendTime: return "送信時刻がありません";
    case NoMonth: return "月が選ばれていません";
    case NoDayCombination: return "曜日と日の組み合わせに当てはまる日がありません";
    case ValidityOver: return "有効期間が終わっています";
    case NoDateInValidity: return "有効期間内に当てはまる日がありません";
    case NoBusinessDay: return "当てはまる日がすべて休日です";
    case AllSettled: return "残りの送信はすべてスキップか送信済みです";
    default: return "";
  }
}

const char* NextSend::weekdayText(int dayOfWeek) {
  static const char* const kNames[7] = {"日", "月", "火", "水", "木", "金", "土"};
  return dayOfWeek >= 0 && dayOfWeek < 7 ? kNames[dayOfWeek] : "";
}
