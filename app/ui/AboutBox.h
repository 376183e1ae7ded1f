#pragma once
// The about box, as a seam: the real one runs a modal dialog, tests record
// the call instead of blocking on it.

#include <windows.h>

class AboutBox {
 public:
  virtual ~AboutBox() = default;
  virtual void show(HINSTANCE module, HWND owner, const char* name, const char* version,
                    const char* copyright, HICON icon) = 0;
};
