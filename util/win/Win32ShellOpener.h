#pragma once

#include "ShellOpener.h"

// The shell's default action on the address (ShellExecuteW, no verb; the
// address read as code page 932).
class Win32ShellOpener : public ShellOpener {
 public:
  void open(const char* address) override;
};
