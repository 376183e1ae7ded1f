/*
 * Shows a Win32 message box, converting the text and caption from code page 932 to wide strings.
 * The static asserts let type flags and the returned button ID pass between MessageBoxes and
 * MessageBoxW unchanged, with no mapping in either direction.
 */
#include "win32/Win32MessageBoxes.h"

#include <windows.h>

#include "platform/WideText.h"

static_assert(MessageBoxes::Ok == MB_OK && MessageBoxes::OkCancel == MB_OKCANCEL &&
                  MessageBoxes::YesNoCancel == MB_YESNOCANCEL && MessageBoxes::YesNo == MB_YESNO,
              "buttons mirror MB_ values");
static_assert(MessageBoxes::IconHand == MB_ICONHAND &&
                  MessageBoxes::IconQuestion == MB_ICONQUESTION &&
                  MessageBoxes::IconExclamation == MB_ICONEXCLAMATION &&
                  MessageBoxes::IconInformation == MB_ICONINFORMATION,
              "icons mirror MB_ values");
static_assert(MessageBoxes::IdOk == IDOK && MessageBoxes::IdCancel == IDCANCEL &&
                  MessageBoxes::IdYes == IDYES && MessageBoxes::IdNo == IDNO,
              "results mirror ID values");

// owner is an HWND carried as void*; a null owner gives a box with no owner window.
int Win32MessageBoxes::show(void* owner, const char* text, const char* caption, unsigned type) {
  // Wide, from code page 932 by name: the system's own may be another.
  return MessageBoxW(static_cast<HWND>(owner), WideText::fromShiftJis(text).c_str(),
                     WideText::fromShiftJis(caption).c_str(), type);
}
