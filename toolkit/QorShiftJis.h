#pragma once
#include <string>

// The toolkit's char* texts are Shift_JIS on every system, whatever its ANSI
// code page: everything handed to or read from Windows goes through here,
// as UTF-16, converted with code page 932 itself and never with CP_ACP.
// Internal to the toolkit; not exported.
class QorShiftJis {
 public:
  // Null reads as the empty text.
  static std::wstring toWide(const char* text);
  // A character code page 932 cannot hold (𠮷, emoji; a surrogate pair is
  // one character) becomes one 〓, as the Japanese input method shows a
  // missing character, rather than the system's "?" or a look-alike.
  static std::string fromWide(const wchar_t* text, int length);
  static std::string fromWide(const std::wstring& text);
};
