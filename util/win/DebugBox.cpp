/*
 * Shows a message box whose caption is the calling thread's last error code followed by its system
 * text in Shift_JIS, through a replaceable MessageBoxShower so tests can record the box instead of
 * showing it. qorDebugBox is the C export and returns 0 if anything throws.
 */
#include "DebugBox.h"

#include <cstdio>
#include <string>

#include "ShiftJis.h"

#include "Win32MessageBoxShower.h"

namespace {
Win32MessageBoxShower realShower;
MessageBoxShower* shower = &realShower;
}  // namespace

MessageBoxShower* DebugBox::setShower(MessageBoxShower* replacement) {
  MessageBoxShower* previous = shower;
  // Null falls back to the real box, so shower is never left null.
  shower = replacement ? replacement : &realShower;
  return previous;
}

int DebugBox::show(HWND owner, const char* text) {
  // Read first: anything called below may overwrite it.
  const DWORD code = GetLastError();
  wchar_t* systemText = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&systemText),
                 0, nullptr);
  // The UTF-16 system text becomes Shift_JIS, the same encoding as the box's text.
  const std::string message =
      systemText ? ShiftJis::fromWide(systemText, lstrlenW(systemText)) : "";
  if (systemText) LocalFree(systemText);
  char caption[1024];
  // A longer system text is cut to fit 1024 bytes; snprintf keeps the caption terminated.
  std::snprintf(caption, sizeof caption, "%d: %s", static_cast<int>(code), message.c_str());
  return shower->show(owner, text, caption, MB_OK);
}

extern "C" int qorDebugBox(HWND owner, const char* text) {
  try {
    return DebugBox::show(owner, text);
  } catch (...) {
    return 0;
  }
}
