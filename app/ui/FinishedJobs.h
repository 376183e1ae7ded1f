#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "delivery/SendJob.h"
#include "platform/Lock.h"

// The way the worker's finished jobs come home to the window's thread: the
// worker's thread queues each job under a lock and posts `message` to the
// window as a nudge; the window's thread takes them home in order. The jobs
// stay in the queue until taken, so none is lost when the window is already
// gone (the exit takes them home itself).
class FinishedJobs {
 public:
  FinishedJobs(HWND window, UINT message) : window_(window), message_(message) {}
  FinishedJobs(const FinishedJobs&) = delete;
  FinishedJobs& operator=(const FinishedJobs&) = delete;

  // On the worker's thread.
  void put(std::unique_ptr<SendJob> job);
  // On the window's thread: `home` for every job queued, oldest first.
  void takeHome(const std::function<void(SendJob&)>& home);

 private:
  HWND window_;
  UINT message_;
  Lock lock_;
  std::vector<std::unique_ptr<SendJob>> jobs_;  // under lock_
};
