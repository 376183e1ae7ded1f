/*
 * Runs a modal dialog from a template resource by its numeric id and returns DialogBoxParamW's
 * result.
 */
#include "ui/Win32DialogRunner.h"

INT_PTR Win32DialogRunner::run(HINSTANCE module, int templateId, HWND owner, DLGPROC proc,
                               LPARAM param) {
  return DialogBoxParamW(module, MAKEINTRESOURCEW(templateId), owner, proc, param);
}
