/*
 * Moves window text between the program's Shift_JIS strings and the wide Win32 text functions,
 * converting with WideText both ways; the item forms find a dialog control by id first, and
 * copyItem trims into a fixed char field.
 */
#include "ui/WindowText.h"

#include <cstring>

#include "platform/WideText.h"

void WindowText::set(HWND window, const char* sjis) {
  SetWindowTextW(window, WideText::fromShiftJis(sjis).c_str());
}

// The buffer holds the reported length plus the terminator, and the result is cut to what was
// actually copied, zero when the call fails.
std::string WindowText::get(HWND window, bool* lossless) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(size_t(length > 0 ? length : 0) + 1, L'\0');
  const int copied = GetWindowTextW(window, &text[0], int(text.size()));
  text.resize(size_t(copied > 0 ? copied : 0));
  return WideText::toShiftJis(text, lossless);
}

void WindowText::setItem(HWND dialog, int id, const char* sjis) {
  set(GetDlgItem(dialog, id), sjis);
}

std::string WindowText::item(HWND dialog, int id, bool* lossless) {
  return get(GetDlgItem(dialog, id), lossless);
}

void WindowText::copyItem(HWND dialog, int id, char* field, size_t size) {
  if (size == 0) return;
  const std::string text = item(dialog, id);
  size_t length = 0;
  while (length < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[length]);
    // With size 4 and the bytes a, あ (two), b: a gives length 1, あ gives 3, b would need 4 > 3, so
    // "aあ" and the NUL fill the field.
    const size_t step = IsDBCSLeadByteEx(932, c) && length + 1 < text.size() ? 2 : 1;
    if (length + step > size - 1) break;
    length += step;
  }
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

LRESULT WindowText::send(HWND control, UINT message, WPARAM wParam, const char* sjis) {
  const std::wstring text = WideText::fromShiftJis(sjis);
  return SendMessageW(control, message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
}
