/*
 * Moves finished send jobs to the window's thread: put queues under the lock then posts a nudge,
 * and takeHome drains one job at a time.
 */
#include "ui/FinishedJobs.h"

void FinishedJobs::put(std::unique_ptr<SendJob> job) {
  {
    LockHolder hold(lock_);
    jobs_.push_back(std::move(job));
  }
  PostMessageW(window_, message_, 0, 0);
}

void FinishedJobs::takeHome(const std::function<void(SendJob&)>& home) {
  for (;;) {
    std::unique_ptr<SendJob> job;
    {
      LockHolder hold(lock_);
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.erase(jobs_.begin());
    }
    // Called outside the lock, so a slow home never blocks the worker's put.
    home(*job);
  }
}
