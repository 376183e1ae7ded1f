#include "pimbrel.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "win/DebugBox.h"

namespace {

class RecordingShower : public MessageBoxShower {
 public:
  struct Shown {
    HWND owner;
    std::string text, caption;
    UINT type;
  };
  int show(HWND owner, const char* text, const char* caption, UINT type) override {
    shown.push_back({owner, text, caption, type});
    return IDOK;
  }
  std::vector<Shown> shown;
};

std::string systemText(DWORD code) {
  char* text = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0,
                 nullptr);
  std::string result = text ? text : "";
  if (text) LocalFree(text);
  return result;
}

TEST(DebugBox, CaptionCarriesLastErrorCodeAndSystemText) {
  RecordingShower shower;
  MessageBoxShower* previous = DebugBox::setShower(&shower);
  HWND owner = GetDesktopWindow();
  const DWORD codes[] = {ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, 0x2FFFFFFF};
  for (DWORD code : codes) {
    SetLastError(code);
    EXPECT_EQ(qorDebugBox(owner, "何か失敗しました"), IDOK);
    ASSERT_FALSE(shower.shown.empty());
    const RecordingShower::Shown& box = shower.shown.back();
    EXPECT_EQ(box.owner, owner);
    EXPECT_EQ(box.text, "何か失敗しました");
    EXPECT_EQ(box.caption, std::to_string(static_cast<int>(code)) + ": " + systemText(code));
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
  }
  EXPECT_NE(shower.shown[1].caption, "2: ") << "no system text for a known code";
  DebugBox::setShower(previous);
}

}  // namespace
