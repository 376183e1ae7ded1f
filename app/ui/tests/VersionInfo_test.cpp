// The program and its three DLLs carry a version resource: product Zendrik 1.03.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Looks up a named string in one fixed StringFileInfo block and returns "" when the name is absent
// or its value is empty, so a mismatch fails an expectation instead of reading a null pointer.
std::string versionString(const std::vector<char>& info, const char* name) {
  std::string path = std::string("\\StringFileInfo\\041103a4\\") + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(info.data(), path.c_str(), &value, &length) || length == 0) return "";
  return static_cast<const char*>(value);
}

}  // namespace

TEST(VersionInfo, ProgramAndLibrariesAreZendrik103) {
  for (const char* file : {"zendrik.exe", "tarvia.dll", "brannet.dll", "pimbrel.dll"}) {
    // Labels every failure below with the file being checked, since all four files share the same
    // expectations.
    SCOPED_TRACE(file);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(file, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(file, 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG(3, 1) puts 1 in the high word and 3 in the low word, giving major 1 and minor 3,
    // the 1.03 that ProductVersion spells out.
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(3, 1));
    EXPECT_EQ(versionString(info, "ProductName"), "Zendrik");
    EXPECT_EQ(versionString(info, "ProductVersion"), "1.03");
    // Each file must name itself as its original file name.
    EXPECT_EQ(versionString(info, "OriginalFilename"), file);
  }
}
