#pragma once
// How the program asks the user for files to attach: the system's open-file
// dialog in the program, a scripted answer in tests.

#include <windows.h>

#include <string>
#include <vector>

class FilePicker {
 public:
  virtual ~FilePicker() = default;
  // The files chosen, as UTF-8 paths (any name Windows allows); empty when
  // the user cancelled.
  virtual std::vector<std::string> pickFiles(HWND owner) = 0;
};
