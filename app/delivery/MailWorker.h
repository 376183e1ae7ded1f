#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "delivery/SendJob.h"
#include "platform/CancelFlag.h"
#include "platform/Lock.h"

class ActivityLog;
class MailSender;
class NetworkWait;
class WorkerThread;

// Sends the mails of each job handed over, one job after another, on the
// worker thread; the finished job goes to `finished` on that thread (the
// window posts it home). Cutting short raises the flag of every job not yet
// finished: the attempt in flight ends within the socket's poll time, and
// the mails not attempted come back as CutShort.
class MailWorker {
 public:
  using Finished = std::function<void(std::unique_ptr<SendJob>)>;

  MailWorker(WorkerThread& thread, MailSender& sender, ActivityLog& log, NetworkWait& network,
             Finished finished);
  ~MailWorker();
  MailWorker(const MailWorker&) = delete;
  MailWorker& operator=(const MailWorker&) = delete;

  void hand(std::unique_ptr<SendJob> job);
  void cutShort(CancelFlag::Reason reason);
  // Cuts everything short and waits for the thread to end; every job handed
  // has gone to `finished` when this returns. Idempotent.
  void stop(CancelFlag::Reason reason);

  // The work of one job; public for tests that drive it step by step.
  void run(SendJob& job);

 private:
  void forget(SendJob* job);

  WorkerThread& thread_;
  MailSender& sender_;
  ActivityLog& log_;
  NetworkWait& network_;
  Finished finished_;
  Lock lock_;
  std::vector<SendJob*> unfinished_;  // under lock_
  bool stopped_ = false;
};
