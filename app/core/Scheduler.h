#pragma once

#include <cstdint>

#include "LocalTime.h"
#include "SendFailureList.h"

class ActivityLog;
class Clock;
class MailSender;
class MailSetting;
class SettingsStore;

// Decides which saved mail settings fall due and hands each due occurrence to
// the sender. Every minute between the previous run (`lastCheck`) and now is
// examined exactly once, however the timer ticks; a run after an absence
// catches up day by day.
class Scheduler {
 public:
  // Mode bits of one scan.
  static constexpr unsigned StartUp = 1u << 0;         // only SendUnsent settings send
  static constexpr unsigned LowerInclusive = 1u << 1;  // a send time equal to lower counts

  Scheduler(const Clock& clock, SettingsStore& store, MailSender& sender, ActivityLog& log);
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // One run: sends what fell due since `lastCheck`, then stores the time taken
  // at the start of the run as the new `lastCheck` in the save file. A
  // start-up run sends only for settings with SendUnsent. A clock outside
  // 2000..9999 sends nothing and leaves `lastCheck` alone. A catch-up over
  // days never goes back behind the latest minute this object examined (or
  // the `lastCheck` it first saw), so a clock that was set back and is then
  // corrected does not walk those days again; within one day a clock set
  // back repeats its minutes. Returns 0.
  int checkSchedule(bool startUp);

  // The sends that failed in the latest run, whatever the log level.
  const SendFailureList& lastRunFailures() const { return failures_; }

  // Sends, in slot order, every occurrence on `date` whose time lies in
  // (lower, upper], or [lower, upper] with LowerInclusive; both in dayMinutes.
  void scanRange(const LocalTime& date, uint32_t upper, uint32_t lower, unsigned mode);

  // True when the setting's period, month and weekday/day selections hold for
  // the date (its dayOfWeek included).
  static bool isDateDue(const LocalTime& date, const MailSetting& setting);

  // A number that orders two times and tells whether they share a day:
  // every month counts 31 days and every year 372; seconds are ignored.
  // Its day number is dayMinutes / 1440. Years before 2000 are out of range.
  static uint32_t dayMinutes(const LocalTime& time);

  // Moves the date to the next calendar day, weekday included.
  static void advanceDay(LocalTime& date);

  // True for a real calendar date from 2000 to 9999 with a real time of day,
  // the range dayMinutes can order.
  static bool isValidTime(const LocalTime& time);

  // Where a catch-up starts when `lastCheck` cannot be used (zero, before
  // 2000, not a calendar date): 00:00 of the day before `now`, that minute
  // included.
  static LocalTime fallbackLastCheck(const LocalTime& now);

 private:
  // Examines every minute after `from` (from `from` itself with
  // LowerInclusive in mode) up to `now`, day by day.
  void catchUp(const LocalTime& from, const LocalTime& now, unsigned mode);

  const Clock& clock_;
  SettingsStore& store_;
  MailSender& sender_;
  ActivityLog& log_;
  // The latest minute examined since this object was made, starting from
  // the first valid `lastCheck` it saw; only ever moves forward.
  bool haveExamined_ = false;
  LocalTime examined_{};
  SendFailureList failures_;
};
