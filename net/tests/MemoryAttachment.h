#pragma once
// A file to attach, held in memory, that can be told to fail: a read
// error at some point, a size that says more or less than it holds, reads
// that give less than asked.
#include "SmtpAttachment.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

class MemoryAttachment : public SmtpAttachment {
 public:
  MemoryAttachment(std::string name, std::string bytes)
      : name(std::move(name)), bytes(std::move(bytes)), claimed(this->bytes.size()) {}

  const char* fileName() const override { return name.c_str(); }
  uint64_t size() const override { return claimed; }
  int read(unsigned char* buffer, int size) override {
    ++reads;
    if (failAt >= 0 && offset >= static_cast<size_t>(failAt)) return -1;
    size_t count = std::min<size_t>(
        {static_cast<size_t>(size), bytes.size() - offset, static_cast<size_t>(readLimit)});
    if (failAt >= 0) count = std::min(count, static_cast<size_t>(failAt) - offset);
    std::memcpy(buffer, bytes.data() + offset, count);
    offset += count;
    return static_cast<int>(count);
  }

  std::string name;
  std::string bytes;
  // What size() says, whatever the bytes hold (a file that shrank or grew).
  uint64_t claimed;
  // Reads fail once this many bytes went (-1: never).
  long long failAt = -1;
  // The most one read gives.
  int readLimit = INT_MAX;
  size_t offset = 0;
  int reads = 0;
};

// Bytes of every value in an order that repeats only after a long while.
inline std::string patternBytes(size_t size, uint32_t seed = 1) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(seed >> 16);
  }
  return bytes;
}
