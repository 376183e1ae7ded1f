#pragma once
#include "brannet.h"

#include <cstddef>
#include <string>
#include <vector>

// Turns one body line (no LF inside) into the lines that go on the wire:
// each ends in CR LF, is dot-stuffed, and holds at most MAX_LINE octets
// before its CR LF. A longer line is broken between characters, never
// inside an escape sequence or a double-byte pair; a piece broken in
// ISO-2022-JP double-byte mode ends with ESC ( B and the next piece
// reopens the mode with ESC $ B, so every line decodes on its own.
class BRANNET_API SmtpLineBreaker {
 public:
  enum : size_t { MAX_LINE = 998 };

  static void breakLine(const char* text, size_t length, std::vector<std::string>& out);
};
