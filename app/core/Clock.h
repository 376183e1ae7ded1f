#pragma once

#include "LocalTime.h"

// Where the program reads the local time; tests substitute a fixed clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() const = 0;
};
