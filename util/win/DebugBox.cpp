#include "DebugBox.h"

#include <cstdio>

#include "Win32MessageBoxShower.h"

namespace {
Win32MessageBoxShower realShower;
MessageBoxShower* shower = &realShower;
}  // namespace

MessageBoxShower* DebugBox::setShower(MessageBoxShower* replacement) {
  MessageBoxShower* previous = shower;
  shower = replacement ? replacement : &realShower;
  return previous;
}

int DebugBox::show(HWND owner, const char* text) {
  // Read first: anything called below may overwrite it.
  const DWORD code = GetLastError();
  char* systemText = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&systemText), 0,
                 nullptr);
  char caption[1024];
  std::snprintf(caption, sizeof caption, "%d: %s", static_cast<int>(code),
                systemText ? systemText : "");
  if (systemText) LocalFree(systemText);
  return shower->show(owner, text, caption, MB_OK);
}

extern "C" int qorDebugBox(HWND owner, const char* text) {
  try {
    return DebugBox::show(owner, text);
  } catch (...) {
    return 0;
  }
}
