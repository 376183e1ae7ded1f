#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "delivery/Journal.h"
#include "delivery/SendJob.h"
#include "platform/LocalTime.h"

class ActivityLog;
class SendFailureList;
class SettingsStore;

// The occurrences waiting for another attempt: those that failed for a
// passing reason (tried again on RetryPlan's back-off, given up a day after
// they were due) and those waiting behind them while the server backs off.
// A retry sends the setting as saved now; one changed or disabled since,
// retries turned off, or its occurrence skipped by the user drops it.
class RetryQueue {
 public:
  // The failure notice's reason for a mail whose retries ran out.
  static constexpr const char* GiveUpText = "再試行を終了しました";

  // Give-ups are told through `failures`.
  RetryQueue(const SettingsStore& store, ActivityLog& log, SendFailureList& failures)
      : store_(store), log_(log), failures_(failures) {}

  void load(const std::vector<JournalRetry>& retries) { retries_ = retries; }
  // A mail that waits for the run out to come home (a send ahead of its
  // time): it goes in the next run, and the journal keeps it until then.
  void waitForNextRun(const DueMail& mail, const LocalTime& now) {
    retries_.push_back(retryOf(mail, now));
  }
  const std::vector<JournalRetry>& pending() const { return retries_; }

  // Puts the retries due by `now` first in `mails` (the run being planned);
  // while the server backs off, the run's new mails wait behind its retry.
  void planDue(const LocalTime& now, std::vector<DueMail>& mails);

  // An occurrence failed for a passing reason in a run that came home at
  // `now`: planned on the back-off (told the first time, with when it goes
  // again) or given up. The minute of its next try (RetryPlan::minutesOf),
  // or INT64_MAX when given up.
  int64_t failed(DueMail& mail, const LocalTime& now, const std::string& told);
  // Occurrences that only waited behind a failed one go at minute `backOff`,
  // or the minute after `now` when none failed in their run.
  void waitBehind(const std::vector<const DueMail*>& mails, int64_t backOff, const LocalTime& now);

 private:
  JournalRetry retryOf(const DueMail& mail, const LocalTime& next) const;
  // Logs and tells that the retries of one occurrence ran out.
  void giveUp(const JournalRetry& retry, const std::string& name);

  const SettingsStore& store_;
  ActivityLog& log_;
  SendFailureList& failures_;
  std::vector<JournalRetry> retries_;
};
