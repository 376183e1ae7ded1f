#pragma once

#include "platform/RunKey.h"

// The current user's Run key in the registry.
class Win32RunKey : public RunKey {
 public:
  static const char* const KeyPath;

  long read(const char* name, std::string& text) override;
  long write(const char* name, const std::string& text) override;
  long remove(const char* name) override;
};
