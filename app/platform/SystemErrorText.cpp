#include "platform/SystemErrorText.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstring>
#endif

#include <cstdio>

std::string systemErrorText(unsigned long code) {
  char text[512] = {};
#ifdef _WIN32
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text, nullptr);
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
