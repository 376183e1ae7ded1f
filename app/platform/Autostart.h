#pragma once

#include <string>

class RunKey;

// Whether Windows starts this program at sign-in: the value "Zendrik" of the
// Run key holding the program's full path in double quotes.
class Autostart {
 public:
  static const char* const ValueName;

  Autostart(RunKey& key, std::string programPath);

  // The text the value must hold: the program path in double quotes.
  std::string command() const;
  // True when the value exists and names this program (a value naming
  // another copy of it does not count).
  bool isOn();
  // Writes or deletes the value; 0, or the system's error code.
  long set(bool on);

  // Windows compares paths without regard to case; only single-byte letters
  // fold, so the second byte of a Shift_JIS character never does.
  static bool samePath(const std::string& a, const std::string& b);

 private:
  RunKey& key_;
  std::string programPath_;
};
