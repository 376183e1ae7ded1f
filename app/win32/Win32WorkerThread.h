#pragma once

#include <windows.h>

#include <deque>
#include <functional>

#include "platform/Lock.h"
#include "platform/WorkerThread.h"

// The worker as a real thread (_beginthreadex), started with the first job:
// a queue under a lock and an event that wakes the thread.
class Win32WorkerThread : public WorkerThread {
 public:
  Win32WorkerThread();
  ~Win32WorkerThread() override;
  Win32WorkerThread(const Win32WorkerThread&) = delete;
  Win32WorkerThread& operator=(const Win32WorkerThread&) = delete;

  void post(std::function<void()> job) override;
  void stop() override;

 private:
  static unsigned __stdcall threadMain(void* self);
  void loop();

  Lock lock_;
  std::deque<std::function<void()>> jobs_;  // under lock_
  bool stopping_ = false;                   // under lock_
  HANDLE wake_;
  HANDLE thread_ = nullptr;
};
