#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "delivery/Journal.h"
#include "delivery/SendFailureList.h"
#include "delivery/SendJob.h"
#include "platform/LocalTime.h"
#include "schedule/ClockGuard.h"
#include "schedule/DueScan.h"
#include "schedule/RetryQueue.h"
#include "schedule/ScheduleCalendar.h"
#include "schedule/SendRun.h"

class ActivityLog;
class Clock;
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
//
// The conductor of four parts: DueScan (which occurrences a span holds),
// ClockGuard (the minutes examined, the fallback, a clock moved), RetryQueue
// (back-off, give-up, a changed setting) and SendRun (hand-over, results
// home, sleep and resume). It keeps `lastCheck` in the save file itself.
class Scheduler {
 public:
  static constexpr unsigned StartUp = DueScan::StartUp;
  static constexpr unsigned LowerInclusive = DueScan::LowerInclusive;
  // The name a failed save of `lastCheck` has in the failure notice.
  static constexpr const char* SaveFailureName = "zendrik.dat";
  // What the failure notice says of an occurrence later than its setting's
  // limit, which is never sent.
  static constexpr const char* LateText = "遅れたため送信しませんでした";
  // Why sendEarly sent nothing, besides a failed save (the store's words).
  static constexpr const char* NotPlannedText = "この日時に送信する予定はありません";
  static constexpr const char* PastText = "送信時刻を過ぎています";
  static constexpr const char* AlreadySentText = "すでに送信しました";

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
  // whatever SendUnsent says (those mails fell due while the program ran),
  // unless its setting was disabled or changed since (dropped, as a retry);
  // a mail whose end of message had been sent is told as unknown, never
  // sent again.
  void useJournal(RunJournal* journal) { journal_ = journal; }
  // The journal as the start already read it (an empty one when there was
  // none): the first run resumes from it instead of reading the file again.
  void resumeFrom(Journal journal) { startJournal_ = std::move(journal); }
  bool runActive() const { return run_.out(); }

  // The occurrences waiting for another attempt (with retries on): those
  // that failed for a passing reason, and those waiting behind them.
  // Tried again 1, 5, 15 and 60 minutes after the first failure, then
  // hourly, up to a day after the due time; a setting changed since drops
  // its retry. Kept in the journal across restarts.
  const std::vector<JournalRetry>& pendingRetries() const { return retries_.pending(); }

  // The run's job came home: its failures are kept for the notice, its
  // mails cut short go first in the next run. A resume that waited for the
  // run starts its own run now.
  void runFinished(SendJob& job);

  // The sends that failed in the latest finished run, whatever the log
  // level, and a save of `lastCheck` that failed (once).
  const SendFailureList& lastRunFailures() const { return failures_; }

  // A clock moved forward while the program runs (see ClockGuard::JumpMinutes): the
  // span jumped over is not caught up, a level-1 line says so, and the
  // latest minute examined stays where the real time was; when the clock
  // comes back, runs go on from there.
  bool clockJumped() const { return guard_.jumped(); }

  // The machine goes to sleep: the attempt in flight is cut short, and no
  // run starts until resume.
  void suspend();
  bool suspended() const { return run_.suspended(); }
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
  void endRuns() { run_.end(); }

  // Sends one occurrence ahead of its time (今すぐ送信): the occurrence of
  // the saved setting in `slot` at `due` (its date, hour and minute, as a
  // mark names it: the day it goes on). It is marked sent early and the save
  // file saved first, quietly, so that it never goes at its time, also after
  // a restart; then it goes as a run of its own, through the journal, told
  // and retried as any other. While a run is out (or the machine sleeps) it
  // waits for the next run, kept in the journal among the retries. 0; or -1
  // with *error saying why and nothing sent: no such occurrence (not
  // planned), its minute reached or examined already (past), already sent
  // early, or the save failed. One skipped may be sent early.
  int sendEarly(int slot, const LocalTime& due, const char** error);

  // Adds, in slot order, every occurrence on `date` whose time lies in
  // (lower, upper], or [lower, upper] with LowerInclusive (both in
  // dayMinutes), to the mails of the run being planned.
  void scanRange(const LocalTime& date, uint32_t upper, uint32_t lower, unsigned mode) {
    scan_.scanRange(date, upper, lower, mode, run_.planned().mails);
  }
  // Hands the planned mails over as one run (checkSchedule does it itself).
  void handOverPlanned();

  static uint32_t dayMinutes(const LocalTime& time) { return ScheduleCalendar::dayMinutes(time); }
  static void advanceDay(LocalTime& date) { ScheduleCalendar::advanceDay(date); }

 private:
  // Plans every minute from `lastCheck` up to `now`; `lastCheck` = `now`
  // in memory.
  void planUpTo(const LocalTime& now, unsigned mode);
  void saveLastCheck();
  // The header's save without a box, with `lastCheck` as it may be stored
  // and the marks of days gone pruned. 0, or -1 with *error.
  int saveQuietly(const char** error);
  // Drops from the run being planned every mail later than its setting's
  // limit (a catch-up, a wake-up, a retry): logged and told.
  void dropLate(const LocalTime& now);
  // The first run's look at the journal: see useJournal.
  void resumeFromJournal();

  const Clock& clock_;
  SettingsStore& store_;
  ActivityLog& log_;
  SendFailureList failures_;
  DueScan scan_;
  ClockGuard guard_;
  RetryQueue retries_;
  SendRun run_;
  RunJournal* journal_ = nullptr;
  bool journalRead_ = false;
  std::optional<Journal> startJournal_;
  bool saveFailureTold_ = false;
  bool journalFailureTold_ = false;
  bool lastCheckChanged_ = false;
  bool rewinding_ = false;     // keepCutShortForNextStart's save
  bool earlyWaiting_ = false;  // a send ahead of its time waits for the run out
};
