/*
 * Wraps MultiByteToWideChar and WideCharToMultiByte, each called twice: first for the size, then
 * to fill. Code page 932 and UTF-8 are named directly, so the system's code page never enters.
 */
#include "platform/WideText.h"

#include <windows.h>

namespace {

const char Geta[] = "\x81\xAC";

std::wstring wideOf(const char* text, int length, UINT codePage, DWORD flags, bool* ok) {
  // Empty input returns empty without calling the API and without touching *ok.
  if (length == 0) return std::wstring();
  const int units = MultiByteToWideChar(codePage, flags, text, length, nullptr, 0);
  // With MB_ERR_INVALID_CHARS, malformed input fails here; *ok goes false and the result is empty.
  if (units <= 0) {
    if (ok) *ok = false;
    return std::wstring();
  }
  std::wstring wide(units, L'\0');
  MultiByteToWideChar(codePage, flags, text, length, &wide[0], units);
  return wide;
}

std::string bytesOf(const std::wstring& wide, UINT codePage, DWORD flags, const char* fallback,
                    BOOL* usedFallback) {
  if (wide.empty()) return std::string();
  const int units = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(codePage, flags, wide.data(), units, nullptr, 0, fallback, usedFallback);
  // A failed size query leaves an empty string.
  std::string out(size > 0 ? size : 0, '\0');
  if (size > 0)
    WideCharToMultiByte(codePage, flags, wide.data(), units, &out[0], size, fallback, usedFallback);
  return out;
}

}  // namespace

std::wstring WideText::fromShiftJis(const char* sjis) {
  if (sjis == nullptr) return std::wstring();
  return wideOf(sjis, lstrlenA(sjis), 932, 0, nullptr);
}

std::wstring WideText::fromShiftJis(const std::string& sjis) {
  return wideOf(sjis.data(), static_cast<int>(sjis.size()), 932, 0, nullptr);
}

std::string WideText::toShiftJis(const std::wstring& wide, bool* lossless) {
  if (lossless) *lossless = true;
  // Code page 932 has nothing beyond the BMP: such a character is one geta
  // mark, not one for each of its two units.
  std::wstring units;
  units.reserve(wide.size());
  bool paired = false;
  for (size_t i = 0; i < wide.size(); ++i) {
    const wchar_t unit = wide[i];
    if (unit < 0xD800 || unit > 0xDFFF) {
      units += unit;
      continue;
    }
    // A high unit followed by a low one is consumed as a pair, and a lone surrogate alone; either
    // way one U+3013 is put, so a pair gives one mark, not two.
    if (unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
      ++i;
    units += wchar_t(0x3013);
    paired = true;
  }
  // No best fit: "é" is not quietly sent as "e".
  BOOL usedDefault = FALSE;
  // Geta replaces each remaining unmappable character and sets usedDefault.
  std::string out = bytesOf(units, 932, WC_NO_BEST_FIT_CHARS, Geta, &usedDefault);
  if (lossless && (paired || usedDefault)) *lossless = false;
  return out;
}

std::wstring WideText::fromUtf8(const std::string& utf8, bool* valid) {
  if (valid) *valid = true;
  const int length = static_cast<int>(utf8.size());
  bool strict = true;
  // Tried strictly first; only on failure is the text converted again without the flag.
  std::wstring wide = wideOf(utf8.data(), length, CP_UTF8, MB_ERR_INVALID_CHARS, &strict);
  if (strict) return wide;
  if (valid) *valid = false;
  return wideOf(utf8.data(), length, CP_UTF8, 0, nullptr);
}

std::string WideText::toUtf8(const std::wstring& wide) {
  return bytesOf(wide, CP_UTF8, 0, nullptr, nullptr);
}
