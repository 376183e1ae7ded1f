#include "ui/Win32ShellLauncher.h"

#include <shellapi.h>

#include "platform/WideText.h"

bool Win32ShellLauncher::open(HWND owner, const char* path) {
  // ShellExecuteW reports success with a value above 32.
  HINSTANCE result =
      ShellExecuteW(owner, L"open", WideText::fromUtf8(path).c_str(), nullptr, nullptr, SW_SHOW);
  return reinterpret_cast<INT_PTR>(result) > 32;
}
