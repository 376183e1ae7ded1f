#pragma once

#include "ui/FilePicker.h"

// The open-file dialog through its wide form, several files at once.
class Win32FilePicker : public FilePicker {
 public:
  std::vector<std::string> pickFiles(HWND owner) override;
};
