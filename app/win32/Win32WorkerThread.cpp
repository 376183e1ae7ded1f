/*
 * Runs posted jobs one at a time, in order, on one background thread that the first post creates.
 * post queues each job under lock_ and signals the auto-reset wake_ event. loop takes jobs from
 * the front outside the lock and sleeps on the event while the queue is empty. stop refuses new
 * jobs, lets the thread drain the queue, then joins it.
 */
#include "win32/Win32WorkerThread.h"

#include <process.h>

Win32WorkerThread::Win32WorkerThread() : wake_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

Win32WorkerThread::~Win32WorkerThread() {
  stop();
  if (wake_) CloseHandle(wake_);
}

void Win32WorkerThread::post(std::function<void()> job) {
  {
    LockHolder hold(lock_);
    // After stop, further jobs are dropped silently.
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  if (!thread_) {
    // _beginthreadex, not CreateThread: the jobs use the C runtime.
    thread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, threadMain, this, 0, nullptr));
    if (!thread_) {
      // No thread: the job runs here rather than never.
      std::function<void()> now;
      {
        LockHolder hold(lock_);
        now = std::move(jobs_.back());
        jobs_.pop_back();
      }
      now();
      return;
    }
  }
  // An auto-reset event set while the worker is busy stays set, so its next wait returns at once
  // and no job is missed.
  SetEvent(wake_);
}

void Win32WorkerThread::stop() {
  {
    LockHolder hold(lock_);
    if (stopping_ && !thread_) return;
    stopping_ = true;
  }
  if (!thread_) return;
  SetEvent(wake_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
}

unsigned __stdcall Win32WorkerThread::threadMain(void* self) {
  static_cast<Win32WorkerThread*>(self)->loop();
  return 0;
}

void Win32WorkerThread::loop() {
  for (;;) {
    std::function<void()> job;
    {
      LockHolder hold(lock_);
      if (!jobs_.empty()) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
      } else if (stopping_) {
        return;
      }
    }
    if (job) {
      // The job runs outside the lock, so it may post further jobs.
      job();
    } else {
      WaitForSingleObject(wake_, INFINITE);
    }
  }
}
