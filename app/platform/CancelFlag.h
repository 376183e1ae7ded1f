#pragma once

#include <cstdint>

// Set by the window's thread, read by the worker and by every wait of the
// socket library (QorSocket::setCancelFlag): non-zero cuts the attempt
// short, and the value says why.
class CancelFlag {
 public:
  enum Reason : int32_t {
    None = 0,
    Exit = 1,     // the program ends (exit command, confirmed close)
    Session = 2,  // the user logs off or Windows shuts down
    Suspend = 3,  // the machine goes to sleep
    Journal = 4   // the journal cannot record how far the attempt got
  };

  CancelFlag() = default;
  CancelFlag(const CancelFlag&) = delete;
  CancelFlag& operator=(const CancelFlag&) = delete;

  // The first reason given stays.
  void raise(Reason reason) {
    int32_t expected = None;
    __atomic_compare_exchange_n(&value_, &expected, static_cast<int32_t>(reason), false,
                                __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
  }
  Reason reason() const { return static_cast<Reason>(__atomic_load_n(&value_, __ATOMIC_ACQUIRE)); }
  bool raised() const { return reason() != None; }
  const volatile int32_t* address() const { return &value_; }

  // The reason as the log words it.
  static const char* text(Reason reason);

 private:
  volatile int32_t value_ = None;
};
