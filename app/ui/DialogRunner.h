#pragma once
// How the program runs a modal dialog from a template. The real one calls
// DialogBoxParamW (a Unicode dialog); tests script the result instead of showing the dialog.

#include <windows.h>

class DialogRunner {
 public:
  virtual ~DialogRunner() = default;
  // Runs template templateId of module, owned by owner, with proc and its
  // init parameter; the dialog's result, or -1 when it could not be created.
  virtual INT_PTR run(HINSTANCE module, int templateId, HWND owner, DLGPROC proc, LPARAM param) = 0;
};
