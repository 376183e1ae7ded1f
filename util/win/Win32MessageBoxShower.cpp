#include "Win32MessageBoxShower.h"

MessageBoxShower::~MessageBoxShower() = default;

int Win32MessageBoxShower::show(HWND owner, const char* text, const char* caption, UINT type) {
  return MessageBoxA(owner, text, caption, type);
}
