/*
 * Implements MessageBoxes with a single show that calls the Win32 message box.
 */
#pragma once

#include "platform/MessageBoxes.h"

// Message boxes through MessageBoxA.
class Win32MessageBoxes : public MessageBoxes {
 public:
  int show(void* owner, const char* text, const char* caption, unsigned type) override;
};
