#include "delivery/MailWorker.h"

#include <algorithm>

#include "delivery/MailSender.h"
#include "delivery/RunJournal.h"
#include "platform/ActivityLog.h"
#include "platform/NetworkWait.h"
#include "platform/WorkerThread.h"

MailWorker::MailWorker(WorkerThread& thread, MailSender& sender, ActivityLog& log,
                       NetworkWait& network, Finished finished)
    : thread_(thread),
      sender_(sender),
      log_(log),
      network_(network),
      finished_(std::move(finished)) {}

MailWorker::~MailWorker() { stop(CancelFlag::Exit); }

void MailWorker::hand(std::unique_ptr<SendJob> job) {
  SendJob* raw = job.release();
  {
    LockHolder hold(lock_);
    if (stopped_) raw->cancel.raise(CancelFlag::Exit);
    unfinished_.push_back(raw);
  }
  if (stopped_) {
    // Nothing runs any more: it comes back cut short at once.
    run(*raw);
    forget(raw);
    finished_(std::unique_ptr<SendJob>(raw));
    return;
  }
  thread_.post([this, raw] {
    run(*raw);
    forget(raw);
    finished_(std::unique_ptr<SendJob>(raw));
  });
}

void MailWorker::forget(SendJob* job) {
  LockHolder hold(lock_);
  unfinished_.erase(std::remove(unfinished_.begin(), unfinished_.end(), job), unfinished_.end());
}

void MailWorker::cutShort(CancelFlag::Reason reason) {
  LockHolder hold(lock_);
  for (SendJob* job : unfinished_) job->cancel.raise(reason);
}

void MailWorker::stop(CancelFlag::Reason reason) {
  if (stopped_) return;
  cutShort(reason);
  thread_.stop();
  stopped_ = true;
}

void MailWorker::run(SendJob& job) {
  job.outcomes.clear();
  job.reasons.clear();
  job.kinds.clear();
  job.told.clear();
  // After a failure for a passing reason the server is left alone: the
  // rest waits for its retry instead of each meeting the same failure.
  const bool retries = job.kind == SendJob::Run && job.server.retryFailed != 0;
  bool backingOff = false;
  if (job.waitForNetwork && !job.cancel.raised()) network_.waitForNetwork(job.cancel);
  sender_.setCancelFlag(&job.cancel);
  // The journal hears of the final dot just before it goes out. When it
  // cannot record that, the dot stays unsent: a restart would believe the
  // mail never went and send it again. The raised flag makes the socket
  // drop the connection before the dot, and cuts the rest of the job short.
  struct EndOfMessage {
    RunJournal* journal;
    CancelFlag* cancel;
    int index;
    static void before(void* context) {
      const EndOfMessage& self = *static_cast<EndOfMessage*>(context);
      if (!self.journal->mark(self.index, JournalEntry::EndSent))
        self.cancel->raise(CancelFlag::Journal);
    }
  } end{job.journal, &job.cancel, -1};
  if (job.journal) sender_.setBeforeEndOfMessage(&EndOfMessage::before, &end);
  const auto cutShort = [&job] {
    job.outcomes.push_back(SendJob::CutShort);
    job.reasons.push_back(CancelFlag::text(job.cancel.reason()));
    job.kinds.push_back(FailureClass::Passing);
    job.told.push_back(job.reasons.back());
  };
  for (const DueMail& mail : job.mails) {
    if (job.cancel.raised()) {
      cutShort();
      continue;
    }
    if (backingOff) {
      job.outcomes.push_back(SendJob::Deferred);
      job.reasons.emplace_back();
      job.kinds.push_back(FailureClass::Passing);
      job.told.emplace_back();
      continue;
    }
    end.index = mail.journalIndex;
    // Nothing goes while the journal cannot follow: the mail waits, cut
    // short, for a run whose journal works.
    if (job.journal && !job.journal->mark(mail.journalIndex, JournalEntry::InFlight)) {
      job.cancel.raise(CancelFlag::Journal);
      cutShort();
      continue;
    }
    sender_.setContent(mail.content ? &*mail.content : nullptr);
    const int result =
        sender_.sendSetting(*mail.setting, job.server, log_, job.logLevel, mail.reason.c_str());
    sender_.setContent(nullptr);
    if (result == 0) {
      job.outcomes.push_back(SendJob::Sent);
      job.reasons.emplace_back();
      job.kinds.push_back(FailureClass::Passing);
      job.told.emplace_back();
    } else if (sender_.lastAttemptUnknown()) {
      // Even when cut short: the server may have it.
      job.outcomes.push_back(SendJob::Unknown);
      job.reasons.push_back(sender_.lastFailureReason());
      job.kinds.push_back(FailureClass::Unknown);
      job.told.push_back(sender_.lastToldReason());
    } else {
      // A failure while the flag was up is the cut itself.
      job.outcomes.push_back(job.cancel.raised() ? SendJob::CutShort : SendJob::Failed);
      job.reasons.push_back(job.cancel.raised() ? CancelFlag::text(job.cancel.reason())
                                                : sender_.lastFailureReason());
      job.kinds.push_back(job.cancel.raised() ? FailureClass::Passing : sender_.lastFailureKind());
      job.told.push_back(job.cancel.raised() ? job.reasons.back() : sender_.lastToldReason());
    }
    const bool retried = retries && job.outcomes.back() == SendJob::Failed &&
                         job.kinds.back() == FailureClass::Passing;
    backingOff = backingOff || (retried && !sender_.lastFailureWasLocal());
    // A mail cut short goes out again, and so does one to be retried until
    // its retry is recorded; anything else has ended.
    if (job.journal)
      job.journal->mark(mail.journalIndex, job.outcomes.back() == SendJob::CutShort || retried
                                               ? JournalEntry::NotStarted
                                               : JournalEntry::Ended);
  }
  if (job.journal) sender_.setBeforeEndOfMessage(nullptr, nullptr);
  sender_.setCancelFlag(nullptr);
}
