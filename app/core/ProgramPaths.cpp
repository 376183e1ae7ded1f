#include "ProgramPaths.h"

#include <cstring>

namespace {

// Lead bytes of a double-byte character as the program has always treated
// them; the byte after one may be 0x5C and is then no backslash.
bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }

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
