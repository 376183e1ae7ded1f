#include "ui/Win32DialogRunner.h"

INT_PTR Win32DialogRunner::run(HINSTANCE module, int templateId, HWND owner, DLGPROC proc,
                               LPARAM param) {
  return DialogBoxParamA(module, MAKEINTRESOURCEA(templateId), owner, proc, param);
}
