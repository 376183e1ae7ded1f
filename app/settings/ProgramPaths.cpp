#include "settings/ProgramPaths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/ShiftJis.h"
#endif

#include <cstring>

namespace {

// The byte after a lead byte may be 0x5C and is then no backslash. Code
// page 932 decides which bytes lead (0xF0..0xFC too: 纊 is FA 5C); the
// native build has the same rule as a table.
bool isLeadByte(unsigned char c) {
#ifdef _WIN32
  return IsDBCSLeadByteEx(932, c) != FALSE;
#else
  return isShiftJisLeadByte(c);
#endif
}

}  // namespace

std::string ProgramPaths::directoryOf(const char* programPath) {
  const size_t length = std::strlen(programPath);
  size_t lastBackslash = std::string::npos;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(programPath[i]);
    if (c == '\\') {
      lastBackslash = i;
    } else if (isLeadByte(c)) {
      ++i;
    }
  }
  if (lastBackslash == std::string::npos) return ".";
  return std::string(programPath, lastBackslash);
}

ProgramPaths ProgramPaths::fromProgramPath(const char* programPath) {
  ProgramPaths paths;
  paths.directory = directoryOf(programPath);
  paths.logFilePath = paths.directory + "\\zendrik.log";
  paths.saveFilePath = paths.directory + "\\zendrik.dat";
  return paths;
}
