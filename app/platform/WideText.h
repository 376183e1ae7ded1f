#pragma once

#include <string>

// The program's texts are Shift_JIS and its paths UTF-8; Windows is spoken
// to in UTF-16. Code page 932 is named, never the system's: on an English
// Windows or with the UTF-8 system option the two differ.
class WideText {
 public:
  static std::wstring fromShiftJis(const char* sjis);
  static std::wstring fromShiftJis(const std::string& sjis);
  // A character code page 932 lacks (𠮷, emoji; a surrogate pair is one)
  // becomes the geta mark 〓, never "?"; *lossless says whether any did.
  static std::string toShiftJis(const std::wstring& wide, bool* lossless = nullptr);
  // *valid (when given) is false for malformed UTF-8, whose bad bytes
  // become U+FFFD.
  static std::wstring fromUtf8(const std::string& utf8, bool* valid = nullptr);
  static std::string toUtf8(const std::wstring& wide);
};
