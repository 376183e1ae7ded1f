/*
 * Checks how ProgramPaths cuts a program's path at its last backslash and names the log, save and
 * manual files beside the program, with "." standing in for a path that has no directory. On
 * Windows it also compares the Shift_JIS lead-byte test with the system's answer for code page
 * 932.
 */
#include "settings/ProgramPaths.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "platform/ShiftJis.h"

// The native table and the code page agree on every byte.
TEST(ProgramPaths, LeadBytesAreThoseOfCodePage932) {
  // All 256 byte values are tried, and a mismatch prints the byte that differs.
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(IsDBCSLeadByteEx(932, static_cast<BYTE>(b)) != FALSE,
              isShiftJisLeadByte(static_cast<unsigned char>(b)))
        << b;
}
#endif

TEST(ProgramPaths, DirectoryIsCutAtTheRealLastBackslash) {
  const struct {
    const char* path;
    const char* directory;
  } cases[] = {
      {"C:\\Tools\\Zendrik\\zendrik.exe", "C:\\Tools\\Zendrik"},
      {"zendrik.exe", "."},
      {"", "."},
      {"\\zendrik.exe", ""},
      // UTF-8 never has 0x5C inside a character: any name splits plainly.
      {u8"C:\\表\\zendrik.exe", u8"C:\\表"},
      {u8"C:\\𠮷野家\\한국어\\zendrik.exe", u8"C:\\𠮷野家\\한국어"},
      {u8"C:\\メール😀\\zendrik.exe", u8"C:\\メール😀"},
  };
  for (const auto& c : cases) {
    // A name without any backslash gives ".", while a single backslash at the start gives an empty
    // directory.
    EXPECT_EQ(ProgramPaths::directoryOf(c.path), c.directory) << c.path;
  }
}

TEST(ProgramPaths, LogAndSaveFileBesideTheProgram) {
  const ProgramPaths paths = ProgramPaths::fromProgramPath("C:\\Zendrik\\zendrik.exe");
  EXPECT_EQ(paths.logFilePath, "C:\\Zendrik\\zendrik.log");
  EXPECT_EQ(paths.saveFilePath, "C:\\Zendrik\\zendrik.dat");
  EXPECT_EQ(paths.manualPath, "C:\\Zendrik\\zendrik-manual.html");
  const ProgramPaths bare = ProgramPaths::fromProgramPath("zendrik.exe");
  // The bare name's directory "." is joined to the file name with a backslash, giving
  // ".\\zendrik.log".
  EXPECT_EQ(bare.logFilePath, ".\\zendrik.log");
  EXPECT_EQ(bare.saveFilePath, ".\\zendrik.dat");
}
