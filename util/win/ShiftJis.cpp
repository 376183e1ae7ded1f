#include "ShiftJis.h"

#include <windows.h>

#include <cstring>

namespace {

const UINT kShiftJis = 932;
const char kGeta[] = "\x81\xAC";  // 〓

// Whole-text conversion; false when some character had no exact match.
bool convertExactly(const wchar_t* text, int length, std::string& out) {
  BOOL usedDefault = FALSE;
  const int size = WideCharToMultiByte(kShiftJis, WC_NO_BEST_FIT_CHARS, text, length, nullptr, 0,
                                       nullptr, &usedDefault);
  if (size <= 0 || usedDefault) return false;
  out.assign(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(kShiftJis, WC_NO_BEST_FIT_CHARS, text, length, &out[0], size, nullptr,
                      nullptr);
  return true;
}

}  // namespace

std::wstring ShiftJis::toWide(const char* text) {
  if (text == nullptr || *text == '\0') return std::wstring();
  const int length = static_cast<int>(std::strlen(text));
  const int size = MultiByteToWideChar(kShiftJis, 0, text, length, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(kShiftJis, 0, text, length, &wide[0], size);
  return wide;
}

std::string ShiftJis::fromWide(const wchar_t* text, int length) {
  std::string out;
  if (text == nullptr || length <= 0) return out;
  if (convertExactly(text, length, out)) return out;
  // The default character may stand in the text itself, so each character
  // is converted on its own to know which one failed.
  out.clear();
  for (int i = 0; i < length;) {
    const bool pair = IS_HIGH_SURROGATE(text[i]) && i + 1 < length && IS_LOW_SURROGATE(text[i + 1]);
    const int count = pair ? 2 : 1;
    std::string one;
    out += !pair && convertExactly(text + i, count, one) ? one : std::string(kGeta);
    i += count;
  }
  return out;
}
