/*
 * Keeps the list of occurrences waiting for another attempt and works it into each run. planDue
 * rebuilds `retries_` every time it runs: entries that are due are put ahead of the run's new
 * mails, entries not yet due are kept, and entries that are invalid, skipped, changed or too late
 * are dropped. When a run comes home, failed puts a passing failure back on the back-off or gives
 * it up. waitBehind queues mails that only waited behind a failure. retryOf converts a mail to a
 * stored entry and back through the `attempts` and `attempt` counts. giveUp logs the end of an
 * occurrence's retries and reports it among the run's failures.
 */
#include "schedule/RetryQueue.h"

#include <algorithm>
#include <cstdio>

#include "delivery/SendFailureList.h"
#include "platform/ActivityLog.h"
#include "schedule/DueScan.h"
#include "schedule/RetryPlan.h"
#include "schedule/ScheduleCalendar.h"
#include "settings/MailSetting.h"
#include "settings/OccurrenceMarks.h"
#include "settings/SettingsStore.h"

void RetryQueue::planDue(const LocalTime& now, std::vector<DueMail>& mails) {
  // With no retries or an unusable clock, both `mails` and `retries_` are left exactly as they
  // were.
  if (retries_.empty() || !ScheduleCalendar::isValidTime(now)) return;
  const bool on = store_.profile().retryFailed != 0;
  const int64_t n = RetryPlan::minutesOf(now);
  std::vector<DueMail> due;
  std::vector<JournalRetry> waiting;
  // Earliest next-try minute among real retries (attempts > 0) still waiting; INT64_MAX when there
  // are none.
  int64_t backOff = INT64_MAX;
  for (const JournalRetry& retry : retries_) {
    // An entry failing these checks is dropped silently, because `retries_` is replaced by
    // `waiting` below.
    if (retry.slot < 0 || retry.slot >= SettingsStore::SlotCount || retry.timeIndex < 0 ||
        retry.timeIndex >= 12 || !ScheduleCalendar::isValidTime(retry.due) ||
        !ScheduleCalendar::isValidTime(retry.next))
      continue;
    const LocalTime when = ScheduleCalendar::withWeekday(retry.due);
    char reason[128];
    DueScan::reasonLine(reason, when, retry.slot, retry.timeIndex);
    const char* occurrence = DueScan::occurrenceOf(reason);
    // Skipped in the plan after it failed: the user does not want it any
    // more. A sent-early mark stays out of this: its retry is the early
    // send's own.
    const OccurrenceMarks::Mark* mark = store_.marks().find(
        retry.slot, when.year * 10000 + when.month * 100 + when.day, when.hour * 100 + when.minute);
    if (mark && mark->kind == OccurrenceMarks::Skipped) {
      log_.write(1, "skipped by user: %s", occurrence);
      continue;
    }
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
      // Entries that merely wait (attempts 0) do not set the back-off.
      if (retry.attempts > 0) backOff = std::min(backOff, RetryPlan::minutesOf(retry.next));
      waiting.push_back(retry);
      continue;
    }
    // The one-day limit applies only to real retries.
    if (retry.attempts > 0 && RetryPlan::tooLate(retry.due, now)) {
      giveUp(retry, setting->nameText());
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
    // Seconds and milliseconds are cleared so the due time names only its minute.
    mail.due.second = 0;
    mail.due.milliseconds = 0;
    mail.slot = retry.slot;
    mail.timeIndex = retry.timeIndex;
    mail.attempt = retry.attempts + 1;
    mail.firstFailure = retry.firstFailure;
    due.push_back(std::move(mail));
  }
  // Whatever was not kept in `waiting` leaves the queue here, whether it is sent now, dropped or
  // given up.
  retries_ = std::move(waiting);
  if (!due.empty()) {
    // The retries fell due first.
    for (DueMail& mail : mails) due.push_back(std::move(mail));
    mails = std::move(due);
  } else if (backOff != INT64_MAX && !mails.empty()) {
    // The server is backing off: the new mails wait behind its retry.
    for (DueMail& mail : mails) retries_.push_back(retryOf(mail, RetryPlan::timeOf(backOff)));
    mails.clear();
  }
}

int64_t RetryQueue::failed(DueMail& mail, const LocalTime& now, const std::string& told) {
  // The first failure is `now` on attempt 1; later attempts keep the original time, so the
  // back-off counts from it.
  const LocalTime first = mail.attempt > 1 ? mail.firstFailure : now;
  LocalTime next{};
  if (!ScheduleCalendar::isValidTime(first) ||
      !RetryPlan::nextTry(first, mail.attempt, mail.due, now, &next)) {
    JournalRetry last = retryOf(mail, first);
    // The give-up count includes this failed attempt, whereas retryOf would store attempt - 1.
    last.attempts = mail.attempt;
    giveUp(last, mail.setting->nameText());
    // INT64_MAX leaves the caller's std::min of back-off minutes unchanged.
    return INT64_MAX;
  }
  // Incremented before retryOf, so the stored attempts equal the attempts made: attempt 1 fails,
  // becomes 2, and is stored as 1.
  mail.attempt++;
  mail.firstFailure = first;
  retries_.push_back(retryOf(mail, next));
  // Told once, with when it goes again; its later failures only logged.
  if (mail.attempt == 2) {
    char when[64];
    std::snprintf(when, sizeof when, "（%02d:%02d に再試行）", next.hour, next.minute);
    failures_.add({mail.setting->nameText(), mail.due, told + when});
  }
  return RetryPlan::minutesOf(next);
}

void RetryQueue::waitBehind(const std::vector<const DueMail*>& mails, int64_t backOff,
                            const LocalTime& now) {
  if (mails.empty()) return;
  const LocalTime next =
      RetryPlan::timeOf(backOff != INT64_MAX ? backOff : RetryPlan::minutesOf(now) + 1);
  for (const DueMail* mail : mails) retries_.push_back(retryOf(*mail, next));
}

JournalRetry RetryQueue::retryOf(const DueMail& mail, const LocalTime& next) const {
  JournalRetry retry;
  retry.slot = mail.slot;
  retry.timeIndex = mail.timeIndex;
  retry.due = mail.due;
  // planDue adds 1 back to this when it rebuilds the mail.
  retry.attempts = mail.attempt - 1;
  retry.next = next;
  retry.firstFailure = mail.firstFailure;
  retry.setting = RetryPlan::fingerprint(*mail.setting);
  return retry;
}

void RetryQueue::giveUp(const JournalRetry& retry, const std::string& name) {
  const LocalTime when = ScheduleCalendar::withWeekday(retry.due);
  char reason[128];
  DueScan::reasonLine(reason, when, retry.slot, retry.timeIndex);
  log_.write(1, "resend given up: %s (%d)", DueScan::occurrenceOf(reason), retry.attempts);
  failures_.add({name, when, GiveUpText});
}
