#include "schedule/Scheduler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "delivery/MailDispatcher.h"
#include "delivery/MailWorker.h"
#include "delivery/RunJournal.h"
#include "platform/ActivityLog.h"
#include "platform/Clock.h"
#include "schedule/RetryPlan.h"
#include "settings/MailSetting.h"
#include "settings/SettingsStore.h"
#include "pimbrel.h"

namespace {

const uint32_t kMinutesPerDay = 1440;

// Day of the week by Zeller's congruence, 0 = Sunday.
uint16_t weekdayOf(int year, int month, int day) {
  if (month < 3) {
    month += 12;
    year -= 1;
  }
  int k = year % 100;
  int j = year / 100;
  int h = (day + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 = Saturday
  return static_cast<uint16_t>((h + 6) % 7);
}

char* putTwoDigits(char* out, unsigned value) {
  *out++ = static_cast<char>('0' + value / 10);
  *out++ = static_cast<char>('0' + value % 10);
  return out;
}

// What comes before the occurrence in formatReason's line; the retry lines
// name the occurrence the same way, after their own words.
const char kReasonPrefix[] = "send mail timer: ";
const size_t kReasonPrefixLength = sizeof kReasonPrefix - 1;

// The reason line "send mail timer: %4d/%02d/%02d %02d:%02d: i=%d,j=%d" for a
// due occurrence. A catch-up may write tens of thousands of them, so the
// common case is put together by hand; anything unusual (a send time from a
// damaged file, say) goes through snprintf, which gives the same text.
void formatReason(char (&out)[128], const LocalTime& date, int32_t sendTime, int i, int j) {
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
  std::snprintf(out, sizeof out, "%s%s: i=%d,j=%d", kReasonPrefix, when, i, j);
}

std::string nameOf(const MailSetting& setting) {
  return std::string(setting.name, strnlen(setting.name, sizeof setting.name));
}

}  // namespace

Scheduler::Scheduler(const Clock& clock, SettingsStore& store, MailWorker& worker, ActivityLog& log)
    : clock_(clock), store_(store), worker_(worker), log_(log) {}

uint32_t Scheduler::dayMinutes(const LocalTime& time) {
  // Unsigned on purpose: a year before 2000 wraps instead of being undefined.
  uint32_t days = (static_cast<uint32_t>(time.year) - 2000u) * 372u +
                  (static_cast<uint32_t>(time.month) - 1u) * 31u +
                  (static_cast<uint32_t>(time.day) - 1u);
  return days * kMinutesPerDay + time.hour * 60u + time.minute;
}

void Scheduler::advanceDay(LocalTime& date) {
  date.dayOfWeek = static_cast<uint16_t>((date.dayOfWeek + 1) % 7);
  if (date.day == qorDayNumOfMonth(date.year, date.month)) {
    date.day = 1;
    if (date.month >= 12) {
      date.year++;
      date.month = 1;
    } else {
      date.month++;
    }
  } else {
    date.day++;
  }
}

bool Scheduler::isValidTime(const LocalTime& time) {
  return time.year >= 2000 && time.year <= 9999 && time.month >= 1 && time.month <= 12 &&
         time.day >= 1 && time.day <= qorDayNumOfMonth(time.year, time.month) && time.hour <= 23 &&
         time.minute <= 59;
}

LocalTime Scheduler::fallbackLastCheck(const LocalTime& now) {
  LocalTime day{};
  day.year = now.year;
  day.month = now.month;
  day.day = now.day;
  if (day.day > 1) {
    day.day--;
  } else if (day.month > 1) {
    day.month--;
    day.day = static_cast<uint16_t>(qorDayNumOfMonth(day.year, day.month));
  } else {
    day.year--;
    day.month = 12;
    day.day = 31;
  }
  day.dayOfWeek = weekdayOf(day.year, day.month, day.day);
  return day;
}

bool Scheduler::isDateDue(const LocalTime& date, const MailSetting& setting) {
  int32_t ymd = date.year * 10000 + date.month * 100 + date.day;
  if (ymd < setting.startDate || ymd > setting.endDate) return false;
  // Out-of-range fields select nothing rather than shift past the mask.
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 || date.dayOfWeek > 6)
    return false;
  if (!(setting.monthMask & (1u << (date.month - 1)))) return false;
  bool dayHit = (setting.dayMask & (1u << (date.day - 1))) != 0;
  bool weekHit = (setting.weekMask & (1u << date.dayOfWeek)) != 0;
  switch (setting.operation) {
    case MailSetting::Or: return dayHit || weekHit;
    case MailSetting::And: return dayHit && weekHit;
    case MailSetting::Xor: return dayHit != weekHit;
    default: return false;
  }
}

void Scheduler::scanRange(const LocalTime& date, uint32_t upper, uint32_t lower, unsigned mode) {
  const uint32_t dayStart = lower / kMinutesPerDay * kMinutesPerDay;
  for (int i = 0; i < SettingsStore::SlotCount; ++i) {
    const MailSetting* setting = store_.snapshotSlot(i);
    if (!setting || !setting->isEnabled() || !isDateDue(date, *setting)) continue;
    for (int j = 0; j < 12; ++j) {
      if (!(setting->timeMask & (1u << j))) continue;
      if ((mode & StartUp) && !setting->sendsUnsent()) continue;
      const int32_t t = setting->sendTimes[j];
      const uint32_t c = dayStart + static_cast<uint32_t>(t / 100 * 60 + t % 100);
      const bool due = (lower < c && c <= upper) || (c == lower && (mode & LowerInclusive));
      if (!due) continue;
      char reason[128];
      formatReason(reason, date, t, i + 1, j);
      DueMail mail;
      mail.setting = setting->clone();
      mail.reason = reason;
      mail.due = date;
      mail.due.hour = static_cast<uint16_t>(t / 100);
      mail.due.minute = static_cast<uint16_t>(t % 100);
      mail.due.second = 0;
      mail.due.milliseconds = 0;
      mail.slot = i;
      mail.timeIndex = j;
      planned().mails.push_back(std::move(mail));
    }
  }
}

SendJob& Scheduler::planned() {
  if (!planned_) planned_ = std::make_unique<SendJob>();
  return *planned_;
}

void Scheduler::catchUp(const LocalTime& from, const LocalTime& now, unsigned mode) {
  const uint32_t n = dayMinutes(now);
  uint32_t s = dayMinutes(from);
  if (s / kMinutesPerDay == n / kMinutesPerDay) {
    scanRange(now, n, s, mode);
    return;
  }
  LocalTime day = from;
  // The weekday of every day walked comes from this one; trust the date.
  day.dayOfWeek = weekdayOf(day.year, day.month, day.day);
  LocalTime dayEnd = day;
  dayEnd.hour = 24;
  dayEnd.minute = 0;
  dayEnd.second = 0;
  dayEnd.milliseconds = 0;
  // Both dates are valid, so the walk reaches today's day number exactly.
  while (s / kMinutesPerDay < n / kMinutesPerDay) {
    scanRange(day, dayMinutes(dayEnd), s, mode);
    advanceDay(day);
    advanceDay(dayEnd);
    day.hour = 0;
    day.minute = 0;
    day.second = 0;
    day.milliseconds = 0;
    mode |= LowerInclusive;
    s = dayMinutes(day);
  }
  scanRange(now, n, s, mode | LowerInclusive);
}

int Scheduler::checkSchedule(bool startUp) {
  if (runActive_ || suspended_ || ended_) return 0;
  const LocalTime now = clock_.now();
  failures_.clear();
  log_.write(9, "timer start");
  if (!journalRead_) resumeFromJournal();

  // What an earlier run had to cut short fell due first.
  for (DueMail& mail : cutShort_) planned().mails.push_back(std::move(mail));
  cutShort_.clear();

  if (resumeDue_) {
    resumeDue_ = false;
    planned().waitForNetwork = true;
    // Up to the moment of sleep the program was running; the rest it was not.
    if (isValidTime(suspendedAt_)) planUpTo(suspendedAt_, startUp ? StartUp : 0u);
    planUpTo(now, StartUp);
  } else if (!checkClockJump(now)) {
    planUpTo(now, startUp ? StartUp : 0u);
  }
  planRetries(now);
  handOverPlanned();
  return 0;
}

void Scheduler::planRetries(const LocalTime& now) {
  if (retries_.empty() || !isValidTime(now)) return;
  const bool on = store_.profile().retryFailed != 0;
  const int64_t n = RetryPlan::minutesOf(now);
  std::vector<DueMail> due;
  std::vector<JournalRetry> waiting;
  int64_t backOff = INT64_MAX;
  for (const JournalRetry& retry : retries_) {
    if (retry.slot < 0 || retry.slot >= SettingsStore::SlotCount || retry.timeIndex < 0 ||
        retry.timeIndex >= 12 || !isValidTime(retry.due) || !isValidTime(retry.next))
      continue;
    LocalTime when = retry.due;
    when.dayOfWeek = weekdayOf(when.year, when.month, when.day);
    char reason[128];
    formatReason(reason, when, when.hour * 100 + when.minute, retry.slot + 1, retry.timeIndex);
    const char* occurrence = reason + kReasonPrefixLength;
    // A retry sends the setting as saved now; one changed or disabled since
    // (or retries turned off) is not the mail that failed.
    const MailSetting* setting = store_.snapshotSlot(retry.slot);
    if (!setting || !setting->isEnabled() || RetryPlan::fingerprint(*setting) != retry.setting ||
        (!on && retry.attempts > 0)) {
      log_.write(1, "resend dropped: %s", occurrence);
      continue;
    }
    // Off: what only waited behind a retry goes now.
    if (on && RetryPlan::minutesOf(retry.next) > n) {
      if (retry.attempts > 0) backOff = std::min(backOff, RetryPlan::minutesOf(retry.next));
      waiting.push_back(retry);
      continue;
    }
    if (retry.attempts > 0 && RetryPlan::tooLate(retry.due, now)) {
      giveUp(retry, nameOf(*setting));
      continue;
    }
    DueMail mail;
    mail.setting = setting->clone();
    if (retry.attempts > 0) {
      char line[160];
      std::snprintf(line, sizeof line, "resend mail timer: %s (%d)", occurrence,
                    retry.attempts + 1);
      mail.reason = line;
    } else {
      mail.reason = reason;
    }
    mail.due = when;
    mail.due.second = 0;
    mail.due.milliseconds = 0;
    mail.slot = retry.slot;
    mail.timeIndex = retry.timeIndex;
    mail.attempt = retry.attempts + 1;
    mail.firstFailure = retry.firstFailure;
    due.push_back(std::move(mail));
  }
  retries_ = std::move(waiting);
  if (!due.empty()) {
    // The retries fell due first.
    std::vector<DueMail>& mails = planned().mails;
    for (DueMail& mail : mails) due.push_back(std::move(mail));
    mails = std::move(due);
  } else if (backOff != INT64_MAX && planned_ && !planned_->mails.empty()) {
    // The server is backing off: the new mails wait behind its retry.
    for (DueMail& mail : planned_->mails)
      retries_.push_back(retryOf(mail, RetryPlan::timeOf(backOff)));
    planned_->mails.clear();
  }
}

JournalRetry Scheduler::retryOf(const DueMail& mail, const LocalTime& next) const {
  JournalRetry retry;
  retry.slot = mail.slot;
  retry.timeIndex = mail.timeIndex;
  retry.due = mail.due;
  retry.attempts = mail.attempt - 1;
  retry.next = next;
  retry.firstFailure = mail.firstFailure;
  retry.setting = RetryPlan::fingerprint(*mail.setting);
  return retry;
}

void Scheduler::giveUp(const JournalRetry& retry, const std::string& name) {
  LocalTime when = retry.due;
  when.dayOfWeek = weekdayOf(when.year, when.month, when.day);
  char reason[128];
  formatReason(reason, when, when.hour * 100 + when.minute, retry.slot + 1, retry.timeIndex);
  log_.write(1, "resend given up: %s (%d)", reason + kReasonPrefixLength, retry.attempts);
  failures_.add({name, when, GiveUpText});
}

bool Scheduler::checkClockJump(const LocalTime& now) {
  const uint64_t ticks = clock_.ticks();
  if (!isValidTime(now)) return false;
  if (haveReference_) {
    const int64_t wall = RetryPlan::minutesOf(now) - RetryPlan::minutesOf(referenceWall_);
    const int64_t passed = static_cast<int64_t>((ticks - referenceTicks_) / 60000u);
    if (!jumped_ && wall - passed > JumpMinutes) {
      log_.write(1, "clock moved: %4d/%02d/%02d %02d:%02d -> %4d/%02d/%02d %02d:%02d",
                 referenceWall_.year, referenceWall_.month, referenceWall_.day, referenceWall_.hour,
                 referenceWall_.minute, now.year, now.month, now.day, now.hour, now.minute);
      // Runs go on from the new time; the minutes examined stay where the
      // real time is, so that a clock put right goes on from there.
      jumped_ = true;
      store_.profile().lastCheck = now;
      lastCheckChanged_ = true;
      return true;
    }
    if (jumped_ && wall - passed <= JumpMinutes) {
      // Back to about the real time: on from the last real minute examined.
      jumped_ = false;
      if (haveExamined_ && dayMinutes(examined_) < dayMinutes(now))
        store_.profile().lastCheck = examined_;
    }
  }
  if (!jumped_) {
    haveReference_ = true;
    referenceWall_ = now;
    referenceTicks_ = ticks;
  }
  return false;
}

void Scheduler::resumeFromJournal() {
  journalRead_ = true;
  Journal journal;
  if (!journal_ || !journal_->load(journal)) return;
  if (journal.haveExamined && isValidTime(journal.examined)) {
    floor_ = journal.examined;
    floor_.dayOfWeek = weekdayOf(floor_.year, floor_.month, floor_.day);
    haveFloor_ = true;
    if (!haveExamined_ || dayMinutes(examined_) < dayMinutes(floor_)) {
      examined_ = floor_;
      haveExamined_ = true;
    }
  }
  retries_ = journal.retries;
  for (const JournalEntry& entry : journal.run) {
    const MailSetting* setting = store_.snapshotSlot(entry.slot);
    if (entry.state == JournalEntry::Ended || !setting || entry.timeIndex < 0 ||
        entry.timeIndex >= 12 || !isValidTime(entry.due))
      continue;
    LocalTime due = entry.due;
    due.dayOfWeek = weekdayOf(due.year, due.month, due.day);
    due.second = 0;
    due.milliseconds = 0;
    char reason[128];
    formatReason(reason, due, due.hour * 100 + due.minute, entry.slot + 1, entry.timeIndex);
    const std::string name(setting->name, strnlen(setting->name, sizeof setting->name));
    if (entry.state == JournalEntry::EndSent) {
      // Its end went out before the program stopped and no answer was
      // seen: the server may well have it. Told, never sent again.
      log_.write(1, "%s", reason);
      log_.write(1, "send message failed [%d: %s]", 15, MailDispatcher::unknownReason());
      log_.write(2, "send mail failed");
      failures_.add({name, due, MailDispatcher::unknownReason()});
      continue;
    }
    DueMail mail;
    mail.setting = setting->clone();
    mail.reason = reason;
    mail.due = due;
    mail.slot = entry.slot;
    mail.timeIndex = entry.timeIndex;
    planned().mails.push_back(std::move(mail));
  }
}

void Scheduler::planUpTo(const LocalTime& now, unsigned mode) {
  // A clock outside the range dayMinutes orders cannot be compared with
  // anything. Storing it would make the next run, once the clock is right
  // again, fall back to yesterday and send its mails a second time: the run
  // sends nothing and changes nothing.
  if (!isValidTime(now)) return;

  LocalTime stored = store_.profile().lastCheck;
  bool storedIsValid = isValidTime(stored);
  if (haveFloor_ && (!storedIsValid || dayMinutes(stored) < dayMinutes(floor_))) {
    stored = floor_;
    storedIsValid = true;
  }
  if (!haveExamined_ && storedIsValid) {
    examined_ = stored;
    haveExamined_ = true;
  }
  const uint32_t n = dayMinutes(now);
  const uint32_t l = dayMinutes(stored);

  if (storedIsValid && n / kMinutesPerDay == l / kMinutesPerDay) {
    // Also after the clock went back within the day: the repeated minutes
    // are examined again.
    scanRange(now, n, l, mode);
  } else if (!storedIsValid || l < n) {
    // A catch-up over days.
    LocalTime from = stored;
    unsigned fromMode = mode;
    if (!storedIsValid) {
      from = fallbackLastCheck(now);
      if (!isValidTime(from)) {  // today is 2000-01-01
        from = now;
        from.hour = 0;
        from.minute = 0;
      }
      fromMode |= LowerInclusive;
    }
    // A clock that was set back (a dead battery boots in 2000) and is then
    // corrected would walk every day since: the walk starts after the latest
    // minute already examined, and examines nothing while the clock is still
    // behind that minute.
    const uint32_t f = dayMinutes(from);
    const uint32_t e = dayMinutes(examined_);
    if (!haveExamined_ || f > e || (f == e && !(fromMode & LowerInclusive)))
      catchUp(from, now, fromMode);
    else if (e < n)
      catchUp(examined_, now, mode);
  }
  // Otherwise the clock went back to an earlier day: nothing is sent.

  if (!jumped_ && (!haveExamined_ || dayMinutes(examined_) < n)) {
    examined_ = now;
    haveExamined_ = true;
  }
  store_.profile().lastCheck = now;
  lastCheckChanged_ = true;
}

void Scheduler::saveLastCheck() {
  if (!lastCheckChanged_) return;
  lastCheckChanged_ = false;
  const char* error = nullptr;
  // Never stored behind the latest minute examined: a start with the clock
  // set back would otherwise walk those minutes again.
  LocalTime& lastCheck = store_.profile().lastCheck;
  const LocalTime inMemory = lastCheck;
  if (!rewinding_ && haveExamined_ &&
      (!isValidTime(lastCheck) || dayMinutes(lastCheck) < dayMinutes(examined_)))
    lastCheck = examined_;
  const int saved = store_.saveProfileQuietly(&error);
  lastCheck = inMemory;
  if (saved == 0) {
    saveFailureTold_ = false;
    return;
  }
  // Never a box from here: the timer comes back inside any box, and nobody
  // may be there to close it. Told once until a save works again.
  log_.write(1, "write last check failed [%s]", error ? error : "");
  if (saveFailureTold_) return;
  saveFailureTold_ = true;
  failures_.add({SaveFailureName, clock_.now(), error ? error : ""});
}

void Scheduler::handOverPlanned() {
  std::unique_ptr<SendJob> job = std::move(planned_);
  if (!job) job = std::make_unique<SendJob>();
  job->kind = SendJob::Run;
  job->server = store_.profile();
  job->logLevel = log_.level();
  // The journal first: a crash before `lastCheck` is saved then loses
  // nothing, and one after it sends nothing twice.
  if (journal_) {
    std::vector<JournalEntry> run;
    run.reserve(job->mails.size());
    for (DueMail& mail : job->mails) {
      mail.journalIndex = static_cast<int>(run.size());
      JournalEntry entry;
      entry.slot = mail.slot;
      entry.timeIndex = mail.timeIndex;
      entry.due = mail.due;
      run.push_back(entry);
    }
    journal_->handOver(run, haveExamined_, examined_, retries_);
    job->journal = journal_;
  }
  saveLastCheck();
  runActive_ = true;
  // An inline worker comes home before this returns.
  worker_.hand(std::move(job));
}

void Scheduler::runFinished(SendJob& job) {
  if (job.kind != SendJob::Run) return;
  const bool retrying = job.server.retryFailed != 0;
  const LocalTime now = clock_.now();
  std::vector<int> settled;
  std::vector<const DueMail*> deferred;
  int64_t backOff = INT64_MAX;
  for (size_t k = 0; k < job.mails.size() && k < job.outcomes.size(); ++k) {
    DueMail& mail = job.mails[k];
    const std::string told = k < job.told.size() ? job.told[k] : job.reasons[k];
    const bool passing = k < job.kinds.size() && job.kinds[k] == FailureClass::Passing;
    if (job.outcomes[k] == SendJob::Failed && retrying && passing) {
      settled.push_back(mail.journalIndex);
      const LocalTime first = mail.attempt > 1 ? mail.firstFailure : now;
      LocalTime next{};
      if (!isValidTime(first) || !RetryPlan::nextTry(first, mail.attempt, mail.due, &next)) {
        JournalRetry last = retryOf(mail, first);
        last.attempts = mail.attempt;
        giveUp(last, nameOf(*mail.setting));
        continue;
      }
      mail.attempt++;
      mail.firstFailure = first;
      retries_.push_back(retryOf(mail, next));
      backOff = std::min(backOff, RetryPlan::minutesOf(next));
      // Told once, with when it goes again; its later failures only logged.
      if (mail.attempt == 2) {
        char when[64];
        std::snprintf(when, sizeof when, "（%02d:%02d に再試行）", next.hour, next.minute);
        failures_.add({nameOf(*mail.setting), mail.due, told + when});
      }
    } else if (job.outcomes[k] == SendJob::Failed || job.outcomes[k] == SendJob::Unknown) {
      failures_.add({nameOf(*mail.setting), mail.due, told});
    } else if (job.outcomes[k] == SendJob::Deferred) {
      settled.push_back(mail.journalIndex);
      deferred.push_back(&mail);
    } else if (job.outcomes[k] == SendJob::CutShort) {
      cutShort_.push_back(std::move(mail));
    }
  }
  if (!deferred.empty()) {
    const LocalTime next =
        RetryPlan::timeOf(backOff != INT64_MAX ? backOff : RetryPlan::minutesOf(now) + 1);
    for (const DueMail* mail : deferred) retries_.push_back(retryOf(*mail, next));
  }
  if (!settled.empty() && job.journal) job.journal->settle(settled, retries_);
  runActive_ = false;
  if (resumeDue_ && !suspended_) checkSchedule(false);
}

void Scheduler::suspend() {
  if (suspended_) return;
  suspended_ = true;
  suspendedAt_ = clock_.now();
  worker_.cutShort(CancelFlag::Suspend);
}

void Scheduler::resume() {
  if (!suspended_) return;
  suspended_ = false;
  // Time slept is no clock moved.
  haveReference_ = false;
  resumeDue_ = true;
  if (!runActive_) checkSchedule(false);
}

void Scheduler::keepCutShortForNextStart() {
  // The journal holds them already, and `lastCheck` never goes back.
  if (journal_ && journal_->healthy()) return;
  const DueMail* earliest = nullptr;
  for (const DueMail& mail : cutShort_) {
    if (!earliest || dayMinutes(mail.due) < dayMinutes(earliest->due)) earliest = &mail;
  }
  if (!earliest || !isValidTime(earliest->due)) return;
  // The minute before it: runs examine the minutes after `lastCheck`.
  LocalTime before = earliest->due;
  if (before.minute > 0) {
    before.minute--;
  } else if (before.hour > 0) {
    before.hour--;
    before.minute = 59;
  } else {
    before = fallbackLastCheck(earliest->due);
    before.hour = 23;
    before.minute = 59;
  }
  LocalTime& stored = store_.profile().lastCheck;
  if (isValidTime(stored) && dayMinutes(stored) <= dayMinutes(before)) return;
  stored = before;
  lastCheckChanged_ = true;
  // Without a journal this is the only way the cut mail goes out again.
  rewinding_ = true;
  saveLastCheck();
  rewinding_ = false;
}
