#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// SHA-256 of a byte string. On Windows the system's own (BCrypt) computes
// it; the portable code is the native build's, so the same tests run on both.
class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;
  static Digest digest(const void* data, size_t size);
};
