#pragma once

#include <string>

// The directory of the program, the two files kept in it and the guide
// installed beside it.
struct ProgramPaths {
  std::string directory;
  std::string logFilePath;   // directory + "\zendrik.log"
  std::string saveFilePath;  // directory + "\zendrik.dat"
  std::string manualPath;    // directory + "\zendrik-manual.html"

  // From the program's own path (UTF-8, so a folder named with characters
  // no code page has works): everything before its last backslash, or "."
  // when it has none.
  static ProgramPaths fromProgramPath(const char* programPath);
  static std::string directoryOf(const char* programPath);
};
