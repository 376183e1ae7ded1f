#pragma once
// Opens an address with the user's associated program; tests put a recorder
// in place of the shell so a click on the link never starts a browser.

#include "pimbrel.h"

class PIMBREL_API ShellOpener {
 public:
  virtual ~ShellOpener();
  virtual void open(const char* address) = 0;
};
