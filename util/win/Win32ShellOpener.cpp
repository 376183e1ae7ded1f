#include "Win32ShellOpener.h"

#include <windows.h>
#include <shellapi.h>

ShellOpener::~ShellOpener() = default;

void Win32ShellOpener::open(const char* address) {
  ShellExecuteA(nullptr, nullptr, address, nullptr, nullptr, SW_SHOWNORMAL);
}
