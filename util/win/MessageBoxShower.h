#pragma once
// Shows a message box; tests record the box instead of waiting on it.

#include <windows.h>

#include "pimbrel.h"

class PIMBREL_API MessageBoxShower {
 public:
  virtual ~MessageBoxShower();
  virtual int show(HWND owner, const char* text, const char* caption, UINT type) = 0;
};
