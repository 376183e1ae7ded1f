#pragma once

#include <windows.h>

#include "MessageBoxShower.h"
#include "pimbrel.h"

// A message box whose caption carries the thread's last system error.
class DebugBox {
 public:
  // Null puts the real message box back; returns the previous shower.
  static PIMBREL_API MessageBoxShower* setShower(MessageBoxShower* shower);

  static int show(HWND owner, const char* text);
};
