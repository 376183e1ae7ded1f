#pragma once

#include <functional>

// Where mail goes out: one thread that runs jobs one at a time, in the order
// they were posted, away from the window's thread. The real one is
// Win32WorkerThread; InlineWorkerThread runs each job at once, for tests.
class WorkerThread {
 public:
  virtual ~WorkerThread() = default;
  // Queues the job; never waits for it.
  virtual void post(std::function<void()> job) = 0;
  // Runs what is queued to its end (callers cut the jobs short first), then
  // ends the thread and waits for it. Nothing runs after; later posts are
  // dropped.
  virtual void stop() = 0;
};

class InlineWorkerThread : public WorkerThread {
 public:
  void post(std::function<void()> job) override {
    if (!stopped_) job();
  }
  void stop() override { stopped_ = true; }

 private:
  bool stopped_ = false;
};
