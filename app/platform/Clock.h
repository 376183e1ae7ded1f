#pragma once

#include <cstdint>

#include "platform/LocalTime.h"

// Where the program reads the local time; tests substitute a fixed clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() const = 0;
  // Milliseconds since some fixed moment, never set back (the tick count):
  // tells a clock that was moved from time that really passed.
  virtual uint64_t ticks() const = 0;
};
