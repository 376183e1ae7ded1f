#pragma once

#include "ui/AboutBox.h"

// The version dialog of pimbrel, from the template in the program's module.
class PimbrelAboutBox : public AboutBox {
 public:
  void show(HINSTANCE module, HWND owner, const char* name, const char* version,
            const char* copyright, HICON icon) override;
};
