#pragma once

#include "ShellOpener.h"

// The shell's default action on the address (ShellExecuteA, no verb).
class Win32ShellOpener : public ShellOpener {
 public:
  void open(const char* address) override;
};
