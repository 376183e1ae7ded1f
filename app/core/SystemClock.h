#pragma once

#include "Clock.h"

// The machine's local time (GetLocalTime on Windows).
class SystemClock : public Clock {
 public:
  LocalTime now() const override;
};
