#pragma once

// A lock for the few things both threads touch (the log file, the queue of
// finished jobs): a CRITICAL_SECTION on Windows.
class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void enter();
  void leave();

 private:
  // Room for a CRITICAL_SECTION (24 bytes on 32-bit Windows) or a
  // pthread_mutex_t, without their headers here.
  alignas(8) unsigned char storage_[64];
};

class LockHolder {
 public:
  explicit LockHolder(Lock& lock) : lock_(lock) { lock_.enter(); }
  ~LockHolder() { lock_.leave(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  Lock& lock_;
};
