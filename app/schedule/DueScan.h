#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "delivery/SendJob.h"
#include "platform/LocalTime.h"

class ActivityLog;
class BusinessCalendar;
class MailSetting;
class SettingsStore;

// Which occurrences of the saved settings fall due in a span of minutes,
// as the mails of a run: every enabled setting that sends on a day (its
// selections, then its holiday rule: SendDays), at each of its send times
// inside the span, in slot order. An occurrence the user skipped or sent
// early (the store's marks, by the day it goes on and its time) is passed
// over, with a level-1 line.
class DueScan {
 public:
  // Mode bits of one scan.
  static constexpr unsigned StartUp = 1u << 0;         // only SendUnsent settings send
  static constexpr unsigned LowerInclusive = 1u << 1;  // a send time equal to lower counts

  DueScan(const SettingsStore& store, ActivityLog& log) : store_(store), log_(log) {}

  // Adds every occurrence on `date` whose time lies in (lower, upper], or
  // [lower, upper] with LowerInclusive (both in dayMinutes), to `mails`.
  void scanRange(const LocalTime& date, uint32_t upper, uint32_t lower, unsigned mode,
                 std::vector<DueMail>& mails) const;

  // Adds every occurrence after `from` (from `from` itself with
  // LowerInclusive in mode) up to `now`, day by day.
  void catchUp(const LocalTime& from, const LocalTime& now, unsigned mode,
               std::vector<DueMail>& mails) const;

  // True when the setting's period, month, weekday/day (the month's last
  // day included) and every-n-weeks selections hold for the date (its
  // dayOfWeek included); its holiday rule is SendDays's.
  static bool isDateDue(const LocalTime& date, const MailSetting& setting);

  // The reason line "send mail timer: %4d/%02d/%02d %02d:%02d: i=%d,j=%d" of
  // the occurrence at `due` (its hour and minute) of slot `slot` (from 0).
  static void reasonLine(char (&out)[128], const LocalTime& due, int slot, int timeIndex);
  // The occurrence a reason line names, after its prefix; the retry lines
  // name it the same way, after their own words.
  static const char* occurrenceOf(const char* reasonLine) { return reasonLine + PrefixLength; }

 private:
  static constexpr size_t PrefixLength = 17;  // "send mail timer: "
  void scanDay(const LocalTime& date, uint32_t upper, uint32_t lower, unsigned mode,
               const BusinessCalendar& calendar, std::vector<DueMail>& mails) const;
  const SettingsStore& store_;
  ActivityLog& log_;
};
