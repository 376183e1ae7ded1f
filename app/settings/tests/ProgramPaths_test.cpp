#include "settings/ProgramPaths.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "platform/ShiftJis.h"

// The native table and the code page agree on every byte.
TEST(ProgramPaths, LeadBytesAreThoseOfCodePage932) {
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
      // 0x95 0x5C is one character ("表"); its second byte is no backslash.
      {"C:\\\x95\x5C\\zendrik.exe", "C:\\\x95\x5C"},
      {"C:\\a\x95\x5Czendrik.exe", "C:"},
      // Lead bytes of the upper range 0xE0..0xEF step over the next byte too.
      {"D:\\\xE0\x5C\xE9\x5C\\z.exe", "D:\\\xE0\x5C\xE9\x5C"},
      // The IBM extension block leads too: 纊 (FA 5C) and 髙 (FB FC) are one
      // character each, and so is F0 5C from the user-defined block.
      {"C:\\\xFA\x5C\\zendrik.exe", "C:\\\xFA\x5C"},
      {"C:\\\xFB\xFC\\zendrik.exe", "C:\\\xFB\xFC"},
      {"C:\\a\\\xFB\xFC\xFA\x5C\\zendrik.exe", "C:\\a\\\xFB\xFC\xFA\x5C"},
      {"C:\\\xFA\x5Czendrik.exe", "C:"},
      {"E:\\\xF0\x5C\\z.exe", "E:\\\xF0\x5C"},
      // A lead byte at the very end does not read past the text.
      {"C:\\dir\\\x95", "C:\\dir"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgramPaths::directoryOf(c.path), c.directory) << c.path;
  }
}

TEST(ProgramPaths, LogAndSaveFileBesideTheProgram) {
  const ProgramPaths paths = ProgramPaths::fromProgramPath("C:\\Zendrik\\zendrik.exe");
  EXPECT_EQ(paths.logFilePath, "C:\\Zendrik\\zendrik.log");
  EXPECT_EQ(paths.saveFilePath, "C:\\Zendrik\\zendrik.dat");
  const ProgramPaths bare = ProgramPaths::fromProgramPath("zendrik.exe");
  EXPECT_EQ(bare.logFilePath, ".\\zendrik.log");
  EXPECT_EQ(bare.saveFilePath, ".\\zendrik.dat");
}
