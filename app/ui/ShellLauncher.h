#pragma once
// How the program asks the shell to open a file with its associated viewer.
// The real one calls ShellExecuteW; tests record the request instead.

#include <windows.h>

class ShellLauncher {
 public:
  virtual ~ShellLauncher() = default;
  // Performs the verb "open" on path (UTF-8: a file or an address); true
  // when the shell accepted it.
  virtual bool open(HWND owner, const char* path) = 0;
};
