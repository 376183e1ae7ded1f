#pragma once

#include <string>

// UTF-8, as file paths are kept, to and from the program's Shift_JIS (code
// page 932, whatever the system's code page).
class Utf8 {
 public:
  // A character code page 932 lacks (𠮷, emoji) becomes the geta mark 〓;
  // *lossless says whether any did. Malformed UTF-8 counts as lacking.
  static std::string toShiftJis(const std::string& utf8, bool* lossless = nullptr);
  static std::string fromShiftJis(const std::string& sjis);
};
