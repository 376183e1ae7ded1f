#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// Window and control texts in the program's Shift_JIS, through the wide
// functions and code page 932 by name: the ANSI ones read our bytes in the
// system's code page, which on an English Windows or with the UTF-8 option
// is another.
class WindowText {
 public:
  static void set(HWND window, const char* sjis);
  // A character code page 932 lacks (𠮷, emoji) reads as 〓 and turns
  // *lossless (when given) false.
  static std::string get(HWND window, bool* lossless = nullptr);
  static void setItem(HWND dialog, int id, const char* sjis);
  static std::string item(HWND dialog, int id, bool* lossless = nullptr);
  // At most size - 1 bytes of the control's text, cut at a whole
  // character, always terminated.
  static void copyItem(HWND dialog, int id, char* field, size_t size);
  // CB_ADDSTRING, LB_ADDSTRING and the like, the text given wide.
  static LRESULT send(HWND control, UINT message, WPARAM wParam, const char* sjis);
};
