#pragma once

#include "platform/Clock.h"

// The machine's local time (GetLocalTime on Windows) and its tick count.
class SystemClock : public Clock {
 public:
  LocalTime now() const override;
  uint64_t ticks() const override;
};
