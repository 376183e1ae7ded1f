#pragma once

#include <cstddef>
#include <cstdint>

// Where secrets get their randomness: the system's source in the program, a
// fixed sequence in tests.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills the buffer; false when the source failed (the buffer is then not
  // to be used).
  virtual bool fill(uint8_t* bytes, size_t size) = 0;
};
