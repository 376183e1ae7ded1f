/*
 * The DialogRunner that shows real modal dialogs through DialogBoxParamW.
 */
#pragma once

#include "ui/DialogRunner.h"

class Win32DialogRunner : public DialogRunner {
 public:
  INT_PTR run(HINSTANCE module, int templateId, HWND owner, DLGPROC proc, LPARAM param) override;
};
