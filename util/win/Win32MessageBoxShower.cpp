/*
 * Shows a MessageBoxW with the text and caption widened by ShiftJis::toWide, returning its result.
 */
#include "Win32MessageBoxShower.h"

#include "ShiftJis.h"

MessageBoxShower::~MessageBoxShower() = default;

int Win32MessageBoxShower::show(HWND owner, const char* text, const char* caption, UINT type) {
  // Both wide temporaries live until the full expression ends, so their pointers stay valid during
  // the call.
  return MessageBoxW(owner, ShiftJis::toWide(text).c_str(), ShiftJis::toWide(caption).c_str(),
                     type);
}
