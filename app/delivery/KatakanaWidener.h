#pragma once
#include <string>

// Turns half-width katakana (Shift_JIS single bytes 0xA1..0xDF) into their
// full-width double-byte forms. ISO-2022-JP has no room for the half-width
// set, so mail text must be widened before it is converted.
class KatakanaWidener {
 public:
  // Widens every half-width katakana of NUL-terminated Shift_JIS text; a
  // following voiced (0xDE) or semi-voiced (0xDF) mark is joined to the kana
  // when a combined character exists, and widened alone otherwise.
  // Double-byte characters pass through untouched, so a trail byte in
  // 0xA1..0xDF is never mistaken for a kana. Null reads as "".
  static std::string widen(const char* text);

  // True when the byte is a half-width katakana of Shift_JIS.
  static bool isHalfWidthKana(unsigned char byte) { return byte >= 0xA1 && byte <= 0xDF; }
};
