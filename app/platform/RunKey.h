#pragma once

#include <string>

// The per-user list of programs Windows starts at sign-in (the registry key
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run), as a
// seam: tests use the real key or make it fail. Results are the system's
// error codes, 0 on success; the constants carry the Win32 values so
// window-free code builds natively. Names and texts are UTF-8, as the
// program's path is.
class RunKey {
 public:
  static constexpr long Success = 0;   // ERROR_SUCCESS
  static constexpr long NotFound = 2;  // ERROR_FILE_NOT_FOUND

  virtual ~RunKey() = default;
  // The text of the string value `name`; NotFound when there is no value.
  virtual long read(const char* name, std::string& text) = 0;
  // Creates or replaces `name` as a string value (REG_SZ).
  virtual long write(const char* name, const std::string& text) = 0;
  // Deletes `name`; NotFound when there was no value.
  virtual long remove(const char* name) = 0;
};
