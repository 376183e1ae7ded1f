/*
 * Switches start-at-sign-in on or off through a RunKey value holding the quoted program path, and
 * reports whether the stored value names this program.
 */
#include "platform/Autostart.h"

#include <utility>

#include "platform/RunKey.h"
#include "platform/ShiftJis.h"

const char* const Autostart::ValueName = "Zendrik";

namespace {

char foldAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

}  // namespace

Autostart::Autostart(RunKey& key, std::string programPath)
    : key_(key), programPath_(std::move(programPath)) {}

std::string Autostart::command() const { return "\"" + programPath_ + "\""; }

bool Autostart::isOn() {
  std::string value;
  return key_.read(ValueName, value) == 0 && samePath(value, command());
}

long Autostart::set(bool on) {
  if (on) return key_.write(ValueName, command());
  long result = key_.remove(ValueName);
  // Gone already (removed elsewhere since the menu opened): nothing to undo.
  return result == RunKey::NotFound ? RunKey::Success : result;
}

// Lengths must match. A Shift_JIS lead byte and its trail byte must match exactly, while other
// bytes compare with a-z folded, so "c:\Ab" equals "C:\aB".
bool Autostart::samePath(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (isShiftJisLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (foldAscii(a[i]) != foldAscii(b[i])) {
      return false;
    }
  }
  return true;
}
