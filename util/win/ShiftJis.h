#pragma once
#include <string>

// pimbrel's char* texts are Shift_JIS (code page 932) on every system,
// whatever its ANSI code page: they reach Windows as UTF-16 converted with
// code page 932 itself, never with CP_ACP. Internal; not exported.
class ShiftJis {
 public:
  // Null reads as the empty text.
  static std::wstring toWide(const char* text);
  // A character code page 932 cannot hold (a surrogate pair is one
  // character) becomes one 〓, never "?" or a look-alike.
  static std::string fromWide(const wchar_t* text, int length);
};
