/*
 * Opens an address with ShellExecuteW's default action after widening it through ShiftJis::toWide.
 */
#include "Win32ShellOpener.h"

#include <windows.h>
#include <shellapi.h>

#include "ShiftJis.h"

ShellOpener::~ShellOpener() = default;

void Win32ShellOpener::open(const char* address) {
  // The widened temporary stays valid until ShellExecuteW returns.
  ShellExecuteW(nullptr, nullptr, ShiftJis::toWide(address).c_str(), nullptr, nullptr,
                SW_SHOWNORMAL);
}
