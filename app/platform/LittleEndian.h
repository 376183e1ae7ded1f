#pragma once

#include <cstdint>
#include <vector>

// Numbers of the small files the program seals itself (the journal, the save
// file's extension section): little-endian whatever the machine.
class LittleEndian {
 public:
  static void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
  }
  static void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value & 0xFFFFu);
    put16(out, value >> 16);
  }
  static uint16_t get16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | in[1] << 8); }
  static uint32_t get32(const uint8_t* in) {
    return static_cast<uint32_t>(get16(in)) | static_cast<uint32_t>(get16(in + 2)) << 16;
  }
};
