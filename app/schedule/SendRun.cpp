/*
 * Plans a send run and passes it to the worker, recording its mails in the journal first. Mails
 * gather in a job made on first use. takePlanned moves that job out, and hand marks the run as out
 * until cameHome. suspend cuts the worker short, and resume sets a flag that takeResume clears
 * once.
 */
#include "schedule/SendRun.h"

#include "delivery/MailWorker.h"
#include "delivery/RunJournal.h"
#include "schedule/RetryPlan.h"

SendJob& SendRun::planned() {
  if (!planned_) planned_ = std::make_unique<SendJob>();
  return *planned_;
}

void SendRun::planCutShortFirst() {
  // Appends after whatever is already planned, so these mails come first only if nothing else was
  // added before this call.
  for (DueMail& mail : cutShort_) planned().mails.push_back(std::move(mail));
  cutShort_.clear();
}

std::unique_ptr<SendJob> SendRun::takePlanned(const Profile& server, int logLevel,
                                              RunJournal* journal, bool haveExamined,
                                              const LocalTime& examined,
                                              const std::vector<JournalRetry>& retries) {
  // Leaves planned_ empty, so the next planned() starts a fresh job.
  std::unique_ptr<SendJob> job = std::move(planned_);
  if (!job) job = std::make_unique<SendJob>();
  job->kind = SendJob::Run;
  job->server = server;
  job->logLevel = logLevel;
  if (journal) {
    std::vector<JournalEntry> run;
    run.reserve(job->mails.size());
    for (DueMail& mail : job->mails) {
      mail.journalIndex = static_cast<int>(run.size());
      JournalEntry entry;
      entry.slot = mail.slot;
      entry.timeIndex = mail.timeIndex;
      entry.due = mail.due;
      // What a restart checks the rest of an interrupted run against.
      if (mail.setting) {
        entry.haveSetting = true;
        entry.setting = RetryPlan::fingerprint(*mail.setting);
      }
      run.push_back(entry);
    }
    journal->handOver(run, haveExamined, examined, retries);
    job->journal = journal;
  }
  return job;
}

void SendRun::hand(std::unique_ptr<SendJob> job) {
  out_ = true;
  worker_.hand(std::move(job));
}

bool SendRun::suspend(const LocalTime& now) {
  // A second suspend returns false without cutting the worker short again.
  if (suspended_) return false;
  suspended_ = true;
  suspendedAt_ = now;
  worker_.cutShort(CancelFlag::Suspend);
  return true;
}

bool SendRun::resume() {
  if (!suspended_) return false;
  suspended_ = false;
  resumeDue_ = true;
  return true;
}

bool SendRun::takeResume(LocalTime* suspendedAt) {
  if (!resumeDue_) return false;
  // Cleared here, so one resume gives exactly one true.
  resumeDue_ = false;
  *suspendedAt = suspendedAt_;
  return true;
}
