#pragma once

#include "MessageBoxShower.h"

// MessageBoxW with the Shift_JIS texts read as code page 932.
class Win32MessageBoxShower : public MessageBoxShower {
 public:
  int show(HWND owner, const char* text, const char* caption, UINT type) override;
};
