#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "delivery/Journal.h"
#include "delivery/SendFailureList.h"
#include "delivery/SendJob.h"
#include "platform/LocalTime.h"

class ActivityLog;
class Clock;
class MailSetting;
class MailWorker;
class RunJournal;
class SettingsStore;

// Decides which saved mail settings fall due and hands the due occurrences,
// as copies, to the worker that sends them. Every minute between the
// previous run (`lastCheck`) and now is examined exactly once, however the
// timer ticks; a run after an absence catches up day by day. Everything here
// runs on the window's thread; only the sending happens elsewhere.
//
// One run at a time: a run lasts from its hand-over until its job comes home
// (runFinished); a tick meanwhile does nothing, and the next run catches up.
class Scheduler {
 public:
  // A wall clock that ran this many minutes further than the tick count
  // between two runs, with no sleep between them, was moved forward (more
  // than a change of summer time).
  static constexpr int64_t JumpMinutes = 120;

  // Mode bits of one scan.
  static constexpr unsigned StartUp = 1u << 0;         // only SendUnsent settings send
  static constexpr unsigned LowerInclusive = 1u << 1;  // a send time equal to lower counts
  // The name a failed save of `lastCheck` has in the failure notice.
  static constexpr const char* SaveFailureName = "zendrik.dat";
  // The failure notice's reason for a mail whose retries ran out.
  static constexpr const char* GiveUpText = "再試行を終了しました";

  Scheduler(const Clock& clock, SettingsStore& store, MailWorker& worker, ActivityLog& log);
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // One run: works out what fell due since `lastCheck`, stores the time taken
  // at the start of the run as the new `lastCheck` in the save file and hands
  // the due mails (with the mails an earlier run had to cut short first) to
  // the worker. Nothing at all while a run is out or while suspended. The
  // save shows no box: a failure is logged and told once among the run's
  // failures, until a save succeeds again. A
  // start-up run sends only for settings with SendUnsent. A clock outside
  // 2000..9999 sends nothing and leaves `lastCheck` alone. A catch-up over
  // days never goes back behind the latest minute this object examined (or
  // the `lastCheck` it first saw), so a clock that was set back and is then
  // corrected does not walk those days again; within one day a clock set
  // back repeats its minutes. Returns 0.
  int checkSchedule(bool startUp);

  // Where the runs are recorded to survive a crash (null: nowhere, as
  // without a journal). Its file is read by the first run: the minutes up
  // to the latest one examined are never examined again, whatever the
  // clock says; the rest of an interrupted run goes first in that run,
  // whatever SendUnsent says (those mails fell due while the program ran);
  // a mail whose end of message had been sent is told as unknown, never
  // sent again.
  void useJournal(RunJournal* journal) { journal_ = journal; }
  bool runActive() const { return runActive_; }

  // The occurrences waiting for another attempt (with retries on): those
  // that failed for a passing reason, and those waiting behind them.
  // Tried again 1, 5, 15 and 60 minutes after the first failure, then
  // hourly, up to a day after the due time; a setting changed since drops
  // its retry. Kept in the journal across restarts.
  const std::vector<JournalRetry>& pendingRetries() const { return retries_; }

  // The run's job came home: its failures are kept for the notice, its
  // mails cut short go first in the next run. A resume that waited for the
  // run starts its own run now.
  void runFinished(SendJob& job);

  // The sends that failed in the latest finished run, whatever the log
  // level, and a save of `lastCheck` that failed (once).
  const SendFailureList& lastRunFailures() const { return failures_; }

  // A clock moved forward while the program runs (see JumpMinutes): the
  // span jumped over is not caught up, a level-1 line says so, and the
  // latest minute examined stays where the real time was; when the clock
  // comes back, runs go on from there.
  bool clockJumped() const { return jumped_; }

  // The machine goes to sleep: the attempt in flight is cut short, and no
  // run starts until resume.
  void suspend();
  bool suspended() const { return suspended_; }
  // It woke up: the next run (now, or when the run still out comes home)
  // waits for the network first; the minutes slept through count as time the
  // program was not running (only SendUnsent settings catch them up).
  void resume();

  // At exit, after the worker stopped and every job came home: `lastCheck`
  // goes back to just before the earliest mail that was cut short, so the
  // next start examines it again. Saved quietly; nothing when none was cut.
  void keepCutShortForNextStart();
  // No run starts any more (the program ends): a resume that was waiting
  // for a run to come home starts nothing.
  void endRuns() { ended_ = true; }

  // Adds, in slot order, every occurrence on `date` whose time lies in
  // (lower, upper], or [lower, upper] with LowerInclusive (both in
  // dayMinutes), to the mails of the run being planned.
  void scanRange(const LocalTime& date, uint32_t upper, uint32_t lower, unsigned mode);
  // Hands the planned mails over as one run (checkSchedule does it itself).
  void handOverPlanned();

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
  // Plans every minute from `lastCheck` up to `now`; `lastCheck` = `now`
  // in memory.
  void planUpTo(const LocalTime& now, unsigned mode);
  void saveLastCheck();
  SendJob& planned();
  // The first run's look at the journal: see useJournal.
  void resumeFromJournal();
  // Puts the retries due by `now` first in the run; while the server backs
  // off, the run's new mails wait behind its retry.
  void planRetries(const LocalTime& now);
  JournalRetry retryOf(const DueMail& mail, const LocalTime& next) const;
  // Logs and tells that the retries of one occurrence ran out.
  void giveUp(const JournalRetry& retry, const std::string& name);

  const Clock& clock_;
  SettingsStore& store_;
  MailWorker& worker_;
  ActivityLog& log_;
  std::unique_ptr<SendJob> planned_;
  // Cut short (sleep, log-off), to be sent first by the next run.
  std::vector<DueMail> cutShort_;
  bool runActive_ = false;
  bool suspended_ = false;
  bool resumeDue_ = false;
  LocalTime suspendedAt_{};
  bool saveFailureTold_ = false;
  bool lastCheckChanged_ = false;
  bool rewinding_ = false;  // keepCutShortForNextStart's save
  bool ended_ = false;
  // The latest minute examined since this object was made, starting from
  // the first valid `lastCheck` it saw; only ever moves forward.
  bool haveExamined_ = false;
  LocalTime examined_{};
  SendFailureList failures_;
  RunJournal* journal_ = nullptr;
  std::vector<JournalRetry> retries_;
  bool journalRead_ = false;
  // The latest minute examined before this start, from the journal: no
  // run walks it or any minute before it again.
  bool haveFloor_ = false;
  LocalTime floor_{};
  // The wall clock and the tick count at the latest run the clock was
  // trusted; none after a start or a resume.
  bool haveReference_ = false;
  LocalTime referenceWall_{};
  uint64_t referenceTicks_ = 0;
  bool jumped_ = false;
  // Tells whether the clock moved since the reference; true when this run
  // must examine nothing.
  bool checkClockJump(const LocalTime& now);
};
