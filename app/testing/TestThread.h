#pragma once
// A thread for tests that need a second one (the worker's side of a race):
// the body runs at once and the destructor waits for it. Win32 threads on
// Windows (the cross compiler has no std::thread), POSIX threads natively.

#include <functional>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

class TestThread {
 public:
  explicit TestThread(std::function<void()> body) : body_(new std::function<void()>(body)) {
#ifdef _WIN32
    handle_ = CreateThread(nullptr, 0, &TestThread::start, body_.get(), 0, nullptr);
#else
    pthread_create(&handle_, nullptr, &TestThread::start, body_.get());
#endif
  }
  ~TestThread() {
#ifdef _WIN32
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
#else
    pthread_join(handle_, nullptr);
#endif
  }
  TestThread(const TestThread&) = delete;
  TestThread& operator=(const TestThread&) = delete;

 private:
#ifdef _WIN32
  static DWORD WINAPI start(void* body) {
    (*static_cast<std::function<void()>*>(body))();
    return 0;
  }
  HANDLE handle_;
#else
  static void* start(void* body) {
    (*static_cast<std::function<void()>*>(body))();
    return nullptr;
  }
  pthread_t handle_;
#endif
  std::unique_ptr<std::function<void()>> body_;
};
