/*
 * Lays out the sends the saved settings would make between two dates and merges the journal's
 * pending retries into that list. collect does the work for between and busyDays. It gathers the
 * sorted send times of each enabled setting, then walks the days from the later of the first date
 * and today. For each day it asks SendDays which settings send, then applies the store's marks.
 * Alongside it keeps one sort key per send, so that retries can be inserted in run order. The
 * store is read on each call, while now and the retries stay as they were at construction.
 */
#include "schedule/SendCalendar.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "schedule/BusinessCalendar.h"
#include "schedule/DateText.h"
#include "schedule/JapaneseHolidays.h"
#include "schedule/RetryPlan.h"
#include "schedule/ScheduleCalendar.h"
#include "schedule/SendDays.h"
#include "settings/MailSetting.h"
#include "settings/OccurrenceMarks.h"
#include "settings/SettingsStore.h"
#include "pimbrel.h"

namespace {

// Send times per setting: collect reads sendTimes[0..11] and bit j of timeMask, and a retry's
// timeIndex must fall below this.
constexpr int TimeSlots = 12;

// yyyymmdd as one integer, so comparing two such numbers compares the days they name.
int32_t dateNumber(const LocalTime& t) { return t.year * 10000 + t.month * 100 + t.day; }

// Midnight of yyyymmdd with its weekday; false when it names no day the
// schedule can order.
bool dayOf(int32_t date, LocalTime* day) {
  LocalTime t{};
  t.year = static_cast<uint16_t>(date / 10000);
  t.month = static_cast<uint16_t>(date / 100 % 100);
  t.day = static_cast<uint16_t>(date % 100);
  // A zero or negative number, or one whose month or day the schedule's check rejects, is refused
  // before withWeekday fills in the weekday.
  if (date <= 0 || !ScheduleCalendar::isValidTime(t)) return false;
  *day = ScheduleCalendar::withWeekday(t);
  return true;
}

// Sends ordered by minute, a retry before an occurrence in the same one.
int64_t orderOf(int64_t minute, bool retry) { return minute * 2 + (retry ? 0 : 1); }

// The subject field is a fixed array that may be full with no terminator, so strnlen bounds the
// copy to its size.
std::string subjectOf(const MailSetting& setting) {
  return std::string(setting.subject, strnlen(setting.subject, sizeof setting.subject));
}

// Only these states count as a mail that goes; Skipped, SentEarly and TooLate do not, so busyDays
// leaves their days unmarked.
bool goes(PlannedSend::State state) {
  return state == PlannedSend::Planned || state == PlannedSend::Moved ||
         state == PlannedSend::Retry;
}

// One send time of one setting, as the day's walk takes them.
struct Time {
  // Minutes since midnight, converted from the stored hhmm value.
  int minute;
  int slot;
  // Index into the setting's sendTimes, kept so marks can be looked up by the stored hhmm.
  int timeIndex;
};

}  // namespace

// The retries are copied into retries_, but the store is held by reference only.
SendCalendar::SendCalendar(const SettingsStore& store, const std::vector<JournalRetry>& retries,
                           const LocalTime& now)
    : store_(store), retries_(retries), now_(now) {}

std::vector<PlannedSend> SendCalendar::between(int32_t firstDate, int32_t lastDate) const {
  std::vector<PlannedSend> sends;
  // Subjects are wanted here, so each send's subject is filled in.
  collect(firstDate, lastDate, true, sends);
  return sends;
}

uint32_t SendCalendar::busyDays(int year, int month) const {
  // A month outside 1..12 gives no busy days rather than an invalid range.
  if (month < 1 || month > 12) return 0;
  const int32_t first = year * 10000 + month * 100 + 1;
  std::vector<PlannedSend> sends;
  // The last date is the first plus the month's length minus one; a 30-day month ends at first +
  // 29. Subjects are not expanded because only states matter.
  collect(first, first - 1 + qorDayNumOfMonth(year, month), false, sends);
  uint32_t days = 0;
  for (const PlannedSend& send : sends)
    if (goes(send.state)) days |= 1u << (send.when.day - 1);
  return days;
}

std::vector<std::string> SendCalendar::holidayNames(int32_t date) const {
  std::vector<std::string> names;
  const BusinessDays& days = store_.businessDays();
  const int year = date / 10000;
  const int month = date / 100 % 100;
  const int day = date % 100;
  // A national holiday is named only when the user has not listed the date in notHolidays.
  if (days.nationalHolidays &&
      std::find(days.notHolidays.begin(), days.notHolidays.end(), date) == days.notHolidays.end()) {
    if (const char* name = JapaneseHolidays::nameOf(year, month, day)) names.push_back(name);
  }
  // The year-end span runs across the year boundary, from the 29th of December through the 3rd of
  // January.
  if (days.yearEnd && ((month == 12 && day >= 29) || (month == 1 && day >= 1 && day <= 3)))
    names.push_back(YearEndName);
  for (const BusinessDays::Range& range : days.companyHolidays) {
    if (range.first <= date && date <= range.last) {
      names.push_back(CompanyHolidayName);
      // One name is enough even when several company ranges overlap the date.
      break;
    }
  }
  if (std::find(days.extraHolidays.begin(), days.extraHolidays.end(), date) !=
      days.extraHolidays.end())
    names.push_back(AddedHolidayName);
  // The names come in this order (national, year end, company, added), and collect takes only the
  // first as the reason for a move.
  return names;
}

std::vector<std::pair<int, NextSend::Reason>> SendCalendar::neverSending() const {
  std::vector<std::pair<int, NextSend::Reason>> never;
  const BusinessCalendar calendar(store_.businessDays());
  for (int i = 0; i < SettingsStore::SlotCount; ++i) {
    const MailSetting* setting = store_.snapshotSlot(i);
    // Empty slots and disabled settings without a name are passed over, as listText does.
    if (!setting || (!setting->isEnabled() && setting->nameText().empty())) continue;
    const NextSend next = NextSend::find(*setting, now_, calendar, store_.marks(), i);
    if (!next.sends()) never.emplace_back(i, next.reason);
  }
  return never;
}

void SendCalendar::collect(int32_t firstDate, int32_t lastDate, bool withSubjects,
                           std::vector<PlannedSend>& out) const {
  // With an invalid now, nothing is listed.
  if (!ScheduleCalendar::isValidTime(now_)) return;
  const BusinessCalendar calendar(store_.businessDays());
  const OccurrenceMarks& marks = store_.marks();
  const int32_t today = dateNumber(now_);
  const int nowMinute = now_.hour * 60 + now_.minute;
  LocalTime day{};
  LocalTime lastDay{};
  // Listing starts no earlier than today; an invalid first or last date yields an empty list, and
  // a first date after the last runs no days.
  if (!dayOf(lastDate, &lastDay) || !dayOf(std::max(firstDate, today), &day)) return;

  // Every send time of the enabled settings in the order a run sends them.
  const MailSetting* settings[SettingsStore::SlotCount] = {};
  std::string subjects[SettingsStore::SlotCount];
  bool plainSubject[SettingsStore::SlotCount] = {};
  std::vector<Time> times;
  for (int i = 0; i < SettingsStore::SlotCount; ++i) {
    const MailSetting* setting = store_.snapshotSlot(i);
    if (!setting || !setting->isEnabled()) continue;
    settings[i] = setting;
    subjects[i] = subjectOf(*setting);
    // A subject without '{' or '}' is used as is, which avoids a DateText::expand for every send.
    plainSubject[i] = subjects[i].find_first_of("{}") == std::string::npos;
    for (int j = 0; j < TimeSlots; ++j) {
      const int32_t t = setting->sendTimes[j];
      // Only times enabled in the mask and holding a valid time of day are used; 1745 becomes
      // 17*60+45 = 1065.
      if ((setting->timeMask & (1u << j)) && OccurrenceMarks::isTimeOfDay(t))
        times.push_back({t / 100 * 60 + t % 100, i, j});
    }
  }
  // Within a minute the order is slot, then time index, which is the order a run sends them.
  std::sort(times.begin(), times.end(), [](const Time& a, const Time& b) {
    if (a.minute != b.minute) return a.minute < b.minute;
    return a.slot != b.slot ? a.slot < b.slot : a.timeIndex < b.timeIndex;
  });

  // Parallel to out and kept ascending: occurrences are appended day by day in minute order.
  std::vector<int64_t> order;  // of each send in `out`, for the retries' places
  bool sendsToday[SettingsStore::SlotCount];
  LocalTime movedFrom[SettingsStore::SlotCount];
  std::string holiday[SettingsStore::SlotCount];
  for (; dateNumber(day) <= lastDate; ScheduleCalendar::advanceDay(day)) {
    const int32_t date = dateNumber(day);
    for (int i = 0; i < SettingsStore::SlotCount; ++i) {
      // Cleared each day so that a year of 0 means the send was not moved.
      movedFrom[i] = LocalTime{};
      sendsToday[i] = settings[i] && SendDays::sendsOn(day, *settings[i], calendar, &movedFrom[i]);
      if (sendsToday[i] && movedFrom[i].year != 0) {
        const std::vector<std::string> names = holidayNames(dateNumber(movedFrom[i]));
        // The first name of the day that was left, or empty; stateText then names the weekend or
        // the added holiday instead.
        holiday[i] = names.empty() ? std::string() : names.front();
      }
    }
    // The day's midnight on the same minute scale as RetryPlan uses for retries, so both kinds of
    // key compare.
    const int64_t dayMinute = RetryPlan::minutesOf(day);
    for (const Time& time : times) {
      // On today only times after the current minute are listed.
      if (!sendsToday[time.slot] || (date == today && time.minute <= nowMinute)) continue;
      const MailSetting& setting = *settings[time.slot];
      PlannedSend send;
      send.when = day;
      send.when.hour = static_cast<uint16_t>(time.minute / 60);
      send.when.minute = static_cast<uint16_t>(time.minute % 60);
      send.due = send.when;
      send.slot = time.slot;
      send.timeIndex = time.timeIndex;
      const LocalTime& from = movedFrom[time.slot];
      if (from.year != 0) {
        send.state = PlannedSend::Moved;
        send.movedFrom = from;
        // Earlier when the day it left lies after the day it goes, as the Previous rule makes it.
        send.movedEarlier = dateNumber(from) > date;
        send.holiday = holiday[time.slot];
      }
      // A mark is keyed by slot, the day the send goes on and its stored hhmm, and it replaces
      // Moved while keeping movedFrom.
      if (!marks.empty()) {
        const OccurrenceMarks::Mark* mark =
            marks.find(time.slot, date, setting.sendTimes[time.timeIndex]);
        if (mark)
          send.state = mark->kind == OccurrenceMarks::SentEarly ? PlannedSend::SentEarly
                                                                : PlannedSend::Skipped;
      }
      if (withSubjects) {
        send.subject =
            plainSubject[time.slot]
                ? subjects[time.slot]
                : DateText::expand(subjects[time.slot], DateText::ShiftJis, send.due, calendar);
      }
      send.attachments = static_cast<int>(setting.attachments.size());
      out.push_back(std::move(send));
      // An odd key (retry false), so a retry in the same minute sorts ahead of it.
      order.push_back(orderOf(dayMinute + time.minute, false));
    }
  }

  // The retries as the scheduler's queue will take them (RetryQueue::planDue).
  const int64_t firstToCome = RetryPlan::minutesOf(now_) + 1;
  // With retries turned off, only retries that have not yet been attempted are listed.
  const bool retrying = store_.profile().retryFailed != 0;
  std::vector<std::pair<int64_t, PlannedSend>> retries;
  for (const JournalRetry& retry : retries_) {
    // Bounds and time checks come before any indexing or conversion.
    if (retry.slot < 0 || retry.slot >= SettingsStore::SlotCount || retry.timeIndex < 0 ||
        retry.timeIndex >= TimeSlots || !ScheduleCalendar::isValidTime(retry.due) ||
        !ScheduleCalendar::isValidTime(retry.next))
      continue;
    const MailSetting* setting = store_.snapshotSlot(retry.slot);
    // A fingerprint that differs means the setting changed since the retry was journaled, so the
    // retry is dropped.
    if (!setting || !setting->isEnabled() || RetryPlan::fingerprint(*setting) != retry.setting ||
        (!retrying && retry.attempts > 0))
      continue;
    const int64_t minute = std::max(RetryPlan::minutesOf(retry.next), firstToCome);
    PlannedSend send;
    send.when = RetryPlan::timeOf(minute);
    const int32_t date = dateNumber(send.when);
    // The range test uses the clamped time, so a retry is listed on the day it will actually go.
    if (date < firstDate || date > lastDate) continue;
    send.due = ScheduleCalendar::withWeekday(retry.due);
    send.due.second = 0;
    send.due.milliseconds = 0;
    send.slot = retry.slot;
    send.timeIndex = retry.timeIndex;
    send.attempt = retry.attempts + 1;
    // Example: due 9:00, going 9:45, limit 30 gives late 45 ≥ 30, so TooLate; a limit of 0 or less
    // turns this test off.
    const int64_t late = minute - RetryPlan::minutesOf(send.due);
    const int32_t limit = setting->lateLimitMinutes;
    const OccurrenceMarks::Mark* mark =
        marks.find(retry.slot, dateNumber(send.due), send.due.hour * 100 + send.due.minute);
    // Only a Skipped mark on the occurrence stops the retry; a SentEarly mark does not.
    if (mark && mark->kind == OccurrenceMarks::Skipped)
      send.state = PlannedSend::Skipped;
    else if ((limit > 0 && late >= limit) ||
             (retry.attempts > 0 && RetryPlan::tooLate(send.due, send.when)))
      send.state = PlannedSend::TooLate;
    else
      send.state = PlannedSend::Retry;
    if (withSubjects) {
      // Always expanded, with no shortcut for a plain subject.
      send.subject = DateText::expand(subjectOf(*setting), DateText::ShiftJis, send.due, calendar);
    }
    send.attachments = static_cast<int>(setting->attachments.size());
    retries.emplace_back(orderOf(minute, true), std::move(send));
  }
  // Stable, so retries with equal key, slot and index keep the journal's order.
  std::stable_sort(
      retries.begin(), retries.end(),
      [](const std::pair<int64_t, PlannedSend>& a, const std::pair<int64_t, PlannedSend>& b) {
        if (a.first != b.first) return a.first < b.first;
        if (a.second.slot != b.second.slot) return a.second.slot < b.second.slot;
        return a.second.timeIndex < b.second.timeIndex;
      });
  // Few: each goes in before the first occurrence of its minute.
  for (auto& retry : retries) {
    // Occurrence keys are odd and retry keys even. For a retry at minute m (key 2m), upper_bound
    // lands after every earlier entry and before the occurrence at m (key 2m+1).
    const size_t at = static_cast<size_t>(
        std::upper_bound(order.begin(), order.end(), retry.first) - order.begin());
    // The key is inserted too, so order stays sorted and parallel to out for the next retry.
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), retry.first);
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), std::move(retry.second));
  }
}
