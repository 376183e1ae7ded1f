#pragma once

#include "platform/Clock.h"
#include "testing/TestLocalTime.h"

// A clock that shows whatever time it was last given; for tests. Its tick
// count follows the time shown (as if that time really passed) unless a
// test sets the ticks itself.
class ManualClock : public Clock {
 public:
  explicit ManualClock(const LocalTime& time = LocalTime{}) : time_(time) {}
  LocalTime now() const override { return time_; }
  uint64_t ticks() const override {
    if (haveTicks_) return ticks_;
    const int64_t minutes =
        static_cast<int64_t>(daysFromCivil(time_.year, time_.month, time_.day)) * 1440 +
        time_.hour * 60 + time_.minute;
    return static_cast<uint64_t>(minutes * 60000 + time_.second * 1000 + time_.milliseconds +
                                 (int64_t(1) << 50));
  }
  void set(const LocalTime& time) { time_ = time; }
  void setTicks(uint64_t ticks) {
    ticks_ = ticks;
    haveTicks_ = true;
  }

 private:
  LocalTime time_;
  uint64_t ticks_ = 0;
  bool haveTicks_ = false;
};
