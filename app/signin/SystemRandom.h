#pragma once

#include "signin/RandomSource.h"

// The system's cryptographic random source (BCryptGenRandom on Windows,
// getrandom natively).
class SystemRandom : public RandomSource {
 public:
  bool fill(uint8_t* bytes, size_t size) override;
};
