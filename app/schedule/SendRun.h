#pragma once

#include <memory>
#include <vector>

#include "delivery/Journal.h"
#include "delivery/SendJob.h"
#include "platform/LocalTime.h"

class MailWorker;
class RunJournal;

// The run and its way to the worker: the mails being planned, the hand-over
// (recorded in the journal first), the run that is out until its job comes
// home, the mails it had to cut short, and sleep and resume.
class SendRun {
 public:
  explicit SendRun(MailWorker& worker) : worker_(worker) {}
  SendRun(const SendRun&) = delete;
  SendRun& operator=(const SendRun&) = delete;

  // No run may start: one is out, the machine sleeps, or the program ends.
  bool blocked() const { return out_ || suspended_ || ended_; }
  bool out() const { return out_; }
  bool suspended() const { return suspended_; }
  void end() { ended_ = true; }

  // The job being planned, made on first use.
  SendJob& planned();
  // Puts the mails an earlier run cut short first in the run being planned:
  // they fell due first.
  void planCutShortFirst();
  // The job as planned (an empty one when nothing was), stamped as a run
  // with the server settings and log level it goes with; recorded in
  // `journal` (if any) with the latest minute examined and the retries, so
  // that a crash before `lastCheck` is saved loses nothing and one after it
  // sends nothing twice.
  std::unique_ptr<SendJob> takePlanned(const Profile& server, int logLevel, RunJournal* journal,
                                       bool haveExamined, const LocalTime& examined,
                                       const std::vector<JournalRetry>& retries);
  // Hands the job to the worker; the run is out until cameHome. An inline
  // worker comes home before this returns.
  void hand(std::unique_ptr<SendJob> job);
  void cameHome() { out_ = false; }

  // A mail the run came home without, to go first in the next run.
  void keepCutShort(DueMail mail) { cutShort_.push_back(std::move(mail)); }
  const std::vector<DueMail>& cutShort() const { return cutShort_; }

  // The machine goes to sleep at `now`: the attempt in flight is cut short.
  // False when it already slept.
  bool suspend(const LocalTime& now);
  // It woke up: the next run waits for the network first. False when it was
  // not asleep.
  bool resume();
  // A run after a resume: true once, with the moment the sleep began.
  bool takeResume(LocalTime* suspendedAt);
  // A resume waits for the run out to come home before it runs.
  bool resumeWaiting() const { return resumeDue_ && !suspended_; }

 private:
  MailWorker& worker_;
  std::unique_ptr<SendJob> planned_;
  // Cut short (sleep, log-off), to be sent first by the next run.
  std::vector<DueMail> cutShort_;
  bool out_ = false;
  bool suspended_ = false;
  bool resumeDue_ = false;
  bool ended_ = false;
  LocalTime suspendedAt_{};
};
