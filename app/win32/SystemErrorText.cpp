/*
 * Turns a Windows error code into the system's message text in the default language. It strips
 * trailing CR, LF and spaces and appends the code in parentheses. When the system has no text for
 * the code, it returns "エラー " followed by the number.
 */
#include "win32/SystemErrorText.h"

#include <windows.h>

#include <cstdio>

std::string systemErrorText(unsigned long code) {
  char text[512] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text, nullptr);
  while (length > 0 &&
         (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) {
    --length;
  }
  if (length == 0) return "エラー " + std::to_string(code);
  char withCode[600];
  std::snprintf(withCode, sizeof withCode, "%.*s (%lu)", int(length), text, code);
  return withCode;
}
