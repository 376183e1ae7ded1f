/*
 * The ShellLauncher that asks the real shell through ShellExecuteW.
 */
#pragma once

#include "ui/ShellLauncher.h"

class Win32ShellLauncher : public ShellLauncher {
 public:
  bool open(HWND owner, const char* path) override;
};
