#include "schedule/Scheduler.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "delivery/MailDispatcher.h"
#include "delivery/RunJournal.h"
#include "platform/ActivityLog.h"
#include "platform/Clock.h"
#include "schedule/BusinessCalendar.h"
#include "schedule/DateText.h"
#include "schedule/RetryPlan.h"
#include "schedule/SendDays.h"
#include "settings/MailSetting.h"
#include "settings/OccurrenceMarks.h"
#include "settings/SettingsStore.h"

Scheduler::Scheduler(const Clock& clock, SettingsStore& store, MailWorker& worker, ActivityLog& log)
    : clock_(clock),
      store_(store),
      log_(log),
      scan_(store, log),
      guard_(log),
      retries_(store, log, failures_),
      run_(worker) {}

int Scheduler::checkSchedule(bool startUp) {
  if (run_.blocked()) return 0;
  earlyWaiting_ = false;
  const LocalTime now = clock_.now();
  failures_.clear();
  log_.write(9, "timer start");
  if (!journalRead_) resumeFromJournal();

  run_.planCutShortFirst();
  LocalTime suspendedAt{};
  if (run_.takeResume(&suspendedAt)) {
    run_.planned().waitForNetwork = true;
    // Up to the moment of sleep the program was running; the rest it was not.
    if (ScheduleCalendar::isValidTime(suspendedAt)) planUpTo(suspendedAt, startUp ? StartUp : 0u);
    planUpTo(now, StartUp);
  } else if (guard_.movedForward(now, clock_.ticks(), store_.profile().lastCheck)) {
    lastCheckChanged_ = true;
  } else {
    planUpTo(now, startUp ? StartUp : 0u);
  }
  retries_.planDue(now, run_.planned().mails);
  dropLate(now);
  handOverPlanned();
  return 0;
}

void Scheduler::dropLate(const LocalTime& now) {
  if (!ScheduleCalendar::isValidTime(now)) return;
  std::vector<DueMail>& mails = run_.planned().mails;
  const int64_t minute = RetryPlan::minutesOf(now);
  size_t kept = 0;
  for (size_t k = 0; k < mails.size(); ++k) {
    DueMail& mail = mails[k];
    const int32_t limit = mail.setting ? mail.setting->lateLimitMinutes : 0;
    if (limit <= 0 || minute - RetryPlan::minutesOf(mail.due) < limit) {
      if (kept != k) mails[kept] = std::move(mail);
      ++kept;
      continue;
    }
    char reason[128];
    DueScan::reasonLine(reason, mail.due, mail.slot, mail.timeIndex);
    log_.write(1, "skipped late: %s", DueScan::occurrenceOf(reason));
    failures_.add({mail.setting->nameText(), mail.due, LateText});
  }
  mails.resize(kept);
}

void Scheduler::planUpTo(const LocalTime& now, unsigned mode) {
  // A clock outside the range dayMinutes orders cannot be compared with
  // anything. Storing it would make the next run, once the clock is right
  // again, fall back to yesterday and send its mails a second time: the run
  // sends nothing and changes nothing.
  if (!ScheduleCalendar::isValidTime(now)) return;
  const ClockGuard::Span span = guard_.spanTo(now, store_.profile().lastCheck, mode);
  if (span.any) scan_.catchUp(span.from, now, span.mode, run_.planned().mails);
  guard_.examinedUpTo(now);
  store_.profile().lastCheck = now;
  lastCheckChanged_ = true;
}

void Scheduler::resumeFromJournal() {
  journalRead_ = true;
  Journal journal;
  if (startJournal_) {
    journal = std::move(*startJournal_);
    startJournal_.reset();
  } else if (!journal_ || !journal_->load(journal)) {
    return;
  }
  if (journal.haveExamined) guard_.setFloor(journal.examined);
  retries_.load(journal.retries);
  for (const JournalEntry& entry : journal.run) {
    const MailSetting* setting = store_.snapshotSlot(entry.slot);
    if (entry.state == JournalEntry::Ended || !setting || entry.timeIndex < 0 ||
        entry.timeIndex >= 12 || !ScheduleCalendar::isValidTime(entry.due))
      continue;
    LocalTime due = ScheduleCalendar::withWeekday(entry.due);
    due.second = 0;
    due.milliseconds = 0;
    char reason[128];
    DueScan::reasonLine(reason, due, entry.slot, entry.timeIndex);
    if (entry.state == JournalEntry::EndSent) {
      // Its end went out before the program stopped and no answer was
      // seen: the server may well have it. Told, never sent again.
      log_.write(1, "%s", reason);
      log_.write(1, "send message failed [%d: %s]", 15, MailDispatcher::unknownReason());
      log_.write(2, "send mail failed");
      failures_.add({setting->nameText(), due, MailDispatcher::unknownReason()});
      continue;
    }
    // As for a retry: what goes now is the setting as saved now, and one
    // disabled or changed since the crash is not the mail that fell due.
    if (!setting->isEnabled() ||
        (entry.haveSetting && RetryPlan::fingerprint(*setting) != entry.setting)) {
      log_.write(1, "resend dropped: %s", DueScan::occurrenceOf(reason));
      continue;
    }
    DueMail mail;
    mail.setting = setting->clone();
    mail.reason = reason;
    mail.due = due;
    mail.slot = entry.slot;
    mail.timeIndex = entry.timeIndex;
    run_.planned().mails.push_back(std::move(mail));
  }
}

int Scheduler::saveQuietly(const char** error) {
  LocalTime& lastCheck = store_.profile().lastCheck;
  const LocalTime inMemory = lastCheck;
  if (!rewinding_) lastCheck = guard_.storable(lastCheck);
  // By the latest minute really examined: a clock run ahead for a while
  // must not take the marks of days the runs go back to once it is right.
  LocalTime reached = lastCheck;
  if (guard_.haveExamined() && (!ScheduleCalendar::isValidTime(reached) ||
                                dayMinutes(guard_.examined()) < dayMinutes(reached)))
    reached = guard_.examined();
  if (ScheduleCalendar::isValidTime(reached) && !store_.marks().empty()) {
    OccurrenceMarks marks = store_.marks();
    marks.prune(reached.year * 10000 + reached.month * 100 + reached.day);
    if (!(marks == store_.marks())) store_.setMarks(marks);
  }
  const int saved = store_.saveProfileQuietly(error);
  lastCheck = inMemory;
  return saved;
}

void Scheduler::saveLastCheck() {
  if (!lastCheckChanged_) return;
  lastCheckChanged_ = false;
  const char* error = nullptr;
  const int saved = saveQuietly(&error);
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
  // The dates in the text are those of each mail's occurrence, made once: a
  // mail cut short or retried later still says the day it was for.
  const BusinessCalendar calendar(store_.businessDays());
  for (DueMail& mail : run_.planned().mails)
    if (!mail.content && mail.setting)
      mail.content = DateText::contentOf(*mail.setting, mail.due, calendar);
  std::unique_ptr<SendJob> job =
      run_.takePlanned(store_.profile(), log_.level(), journal_, guard_.haveExamined(),
                       guard_.examined(), retries_.pending());
  saveLastCheck();
  run_.hand(std::move(job));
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
      backOff = std::min(backOff, retries_.failed(mail, now, told));
    } else if (job.outcomes[k] == SendJob::Failed || job.outcomes[k] == SendJob::Unknown) {
      failures_.add({mail.setting->nameText(), mail.due, told});
    } else if (job.outcomes[k] == SendJob::Deferred) {
      settled.push_back(mail.journalIndex);
      deferred.push_back(&mail);
    } else if (job.outcomes[k] == SendJob::CutShort) {
      run_.keepCutShort(std::move(mail));
    }
  }
  // Mails held back because the journal could not follow are told once,
  // until it works again; they go first in the next run.
  if (job.cancel.reason() == CancelFlag::Journal) {
    if (!journalFailureTold_)
      failures_.add({Journal::FileName, now, CancelFlag::text(CancelFlag::Journal)});
    journalFailureTold_ = true;
  } else if (job.journal && job.journal->healthy()) {
    journalFailureTold_ = false;
  }
  retries_.waitBehind(deferred, backOff, now);
  if (!settled.empty() && job.journal) job.journal->settle(settled, retries_.pending());
  run_.cameHome();
  if (run_.resumeWaiting() || earlyWaiting_) checkSchedule(false);
}

int Scheduler::sendEarly(int slot, const LocalTime& due, const char** error) {
  *error = nullptr;
  // As a run starts: the latest run's failures are home already, and before
  // the first run the journal is read first, or this hand-over would write
  // over what it holds.
  if (!run_.blocked()) {
    failures_.clear();
    if (!journalRead_) resumeFromJournal();
  }
  const MailSetting* setting = store_.snapshotSlot(slot);
  LocalTime day = ScheduleCalendar::withWeekday(due);
  day.second = 0;
  day.milliseconds = 0;
  const int32_t date = day.year * 10000 + day.month * 100 + day.day;
  const int32_t time = day.hour * 100 + day.minute;
  int timeIndex = -1;
  if (setting && setting->isEnabled() && ScheduleCalendar::isValidTime(day) &&
      SendDays::sendsOn(day, *setting, BusinessCalendar(store_.businessDays()))) {
    for (int j = 0; j < 12 && timeIndex < 0; ++j)
      if ((setting->timeMask & (1u << j)) && setting->sendTimes[j] == time) timeIndex = j;
  }
  if (timeIndex < 0) {
    *error = NotPlannedText;
    return -1;
  }
  // Its own minute belongs to the runs: they may have sent it already.
  const LocalTime now = clock_.now();
  const LocalTime& lastCheck = store_.profile().lastCheck;
  if (!ScheduleCalendar::isValidTime(now) ||
      RetryPlan::minutesOf(day) <= RetryPlan::minutesOf(now) ||
      (ScheduleCalendar::isValidTime(lastCheck) && dayMinutes(day) <= dayMinutes(lastCheck)) ||
      (guard_.haveExamined() && dayMinutes(day) <= dayMinutes(guard_.examined()))) {
    *error = PastText;
    return -1;
  }
  const OccurrenceMarks before = store_.marks();
  const OccurrenceMarks::Mark* mark = before.find(slot, date, time);
  if (mark && mark->kind == OccurrenceMarks::SentEarly) {
    *error = AlreadySentText;
    return -1;
  }
  // Marked and saved before it goes: a crash after the send must not let it
  // go again at its time.
  OccurrenceMarks marks = before;
  marks.set({slot, date, time, OccurrenceMarks::SentEarly});
  store_.setMarks(marks);
  if (saveQuietly(error) != 0) {
    store_.setMarks(before);
    log_.write(1, "send early failed [%s]", *error);
    return -1;
  }
  lastCheckChanged_ = false;
  saveFailureTold_ = false;

  char reason[128];
  DueScan::reasonLine(reason, day, slot, timeIndex);
  log_.write(1, "send early: %s", DueScan::occurrenceOf(reason));
  DueMail mail;
  mail.setting = setting->clone();
  mail.reason = reason;
  mail.due = day;
  mail.slot = slot;
  mail.timeIndex = timeIndex;
  if (run_.blocked()) {
    retries_.waitForNextRun(mail, now);
    if (journal_) journal_->settle({}, retries_.pending());
    earlyWaiting_ = true;
    return 0;
  }
  run_.planned().mails.push_back(std::move(mail));
  handOverPlanned();
  return 0;
}

void Scheduler::suspend() { run_.suspend(clock_.now()); }

void Scheduler::resume() {
  if (!run_.resume()) return;
  guard_.forgetReference();
  if (!run_.out()) checkSchedule(false);
}

void Scheduler::keepCutShortForNextStart() {
  // The journal holds them already, and `lastCheck` never goes back. One
  // that failed gets a last chance to take them and the pending retries.
  if (journal_ && (journal_->healthy() || journal_->flush())) return;
  const DueMail* earliest = nullptr;
  for (const DueMail& mail : run_.cutShort()) {
    if (!earliest || dayMinutes(mail.due) < dayMinutes(earliest->due)) earliest = &mail;
  }
  if (!earliest || !ScheduleCalendar::isValidTime(earliest->due)) return;
  // The minute before it: runs examine the minutes after `lastCheck`.
  const LocalTime before = ScheduleCalendar::minuteBefore(earliest->due);
  LocalTime& stored = store_.profile().lastCheck;
  if (ScheduleCalendar::isValidTime(stored) && dayMinutes(stored) <= dayMinutes(before)) return;
  stored = before;
  lastCheckChanged_ = true;
  // Without a journal this is the only way the cut mail goes out again.
  rewinding_ = true;
  saveLastCheck();
  rewinding_ = false;
}
