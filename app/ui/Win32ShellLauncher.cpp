#include "ui/Win32ShellLauncher.h"

#include <shellapi.h>

bool Win32ShellLauncher::open(HWND owner, const char* path) {
  // ShellExecuteA reports success with a value above 32.
  HINSTANCE result = ShellExecuteA(owner, "open", path, nullptr, nullptr, SW_SHOW);
  return reinterpret_cast<INT_PTR>(result) > 32;
}
