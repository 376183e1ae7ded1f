/*
 * Derives the program's directory from its own path by cutting at the last backslash, and builds
 * the log, save and manual paths inside that directory.
 */
#include "settings/ProgramPaths.h"

#include <cstring>

std::string ProgramPaths::directoryOf(const char* programPath) {
  const size_t length = std::strlen(programPath);
  size_t lastBackslash = std::string::npos;
  for (size_t i = 0; i < length; ++i)
    if (programPath[i] == '\\') lastBackslash = i;
  // A path with no backslash, such as a bare file name, yields the current directory.
  if (lastBackslash == std::string::npos) return ".";
  return std::string(programPath, lastBackslash);
}

ProgramPaths ProgramPaths::fromProgramPath(const char* programPath) {
  ProgramPaths paths;
  paths.directory = directoryOf(programPath);
  paths.logFilePath = paths.directory + "\\zendrik.log";
  paths.saveFilePath = paths.directory + "\\zendrik.dat";
  paths.manualPath = paths.directory + "\\zendrik-manual.html";
  return paths;
}
