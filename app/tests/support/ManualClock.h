#pragma once

#include "Clock.h"

// A clock that shows whatever time it was last given; for tests.
class ManualClock : public Clock {
 public:
  explicit ManualClock(const LocalTime& time = LocalTime{}) : time_(time) {}
  LocalTime now() const override { return time_; }
  void set(const LocalTime& time) { time_ = time; }

 private:
  LocalTime time_;
};
