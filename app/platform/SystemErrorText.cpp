#include "platform/SystemErrorText.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/WideText.h"
#else
#include <cstring>
#endif

#include <cstdio>

std::string systemErrorText(unsigned long code) {
  char text[512] = {};
#ifdef _WIN32
  // Wide, then Shift_JIS by name: an English system's words in its own
  // code page would be read as Japanese.
  wchar_t wide[512] = {};
  const DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, wide, 512, nullptr);
  const std::string sjis = WideText::toShiftJis(std::wstring(wide, units));
  size_t length = sjis.copy(text, sizeof text - 1);
#else
  // Only tests run natively: errno's words do.
  std::snprintf(text, sizeof text, "%s", std::strerror(static_cast<int>(code)));
  size_t length = std::strlen(text);
#endif
  while (length > 0 &&
         (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) {
    --length;
  }
  if (length == 0) return "エラー " + std::to_string(code);
  char withCode[600];
  std::snprintf(withCode, sizeof withCode, "%.*s (%lu)", int(length), text, code);
  return withCode;
}
