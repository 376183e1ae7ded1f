#pragma once

#include "MessageBoxShower.h"

class Win32MessageBoxShower : public MessageBoxShower {
 public:
  int show(HWND owner, const char* text, const char* caption, UINT type) override;
};
