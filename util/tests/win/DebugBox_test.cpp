/*
 * Tests qorDebugBox, first with a RecordingShower put in through DebugBox::setShower, so nothing
 * is shown, then with the real message box driven by ModalScript. The expected caption is the last
 * error's code, ": " and the text systemText looks up the same way. The real-box test reads the
 * caption and statics back as UTF-16 to see the Shift_JIS argument decoded as code page 932.
 */
#include "pimbrel.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ModalScript.h"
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
    // Records the box and answers IDOK, so the value qorDebugBox passes back can be checked.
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
  // When a code has no system text, text stays null and the expected caption ends in ": ".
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
    // Set right before the call, since the checks of the previous round may change the last error.
    SetLastError(code);
    EXPECT_EQ(qorDebugBox(owner, "何か失敗しました"), IDOK);
    ASSERT_FALSE(shower.shown.empty());
    const RecordingShower::Shown& box = shower.shown.back();
    EXPECT_EQ(box.owner, owner);
    EXPECT_EQ(box.text, "何か失敗しました");
    EXPECT_EQ(box.caption, std::to_string(static_cast<int>(code)) + ": " + systemText(code));
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
  }
  // Index 1 is ERROR_FILE_NOT_FOUND, code 2, whose caption must carry text after the colon.
  EXPECT_NE(shower.shown[1].caption, "2: ") << "no system text for a known code";
  DebugBox::setShower(previous);
}

// The *CodePage* suites also run as on an English system (see
// zendrik_add_cp1252_run), which that run names.
::testing::AssertionResult systemCodePageAsAsked() {
  const char* asked = std::getenv("ZENDRIK_SYSTEM_CODE_PAGE");
  // Unset means no code page was asked for; otherwise the asked number must equal the ANSI code
  // page the process really has.
  if (asked == nullptr || GetACP() == std::strtoul(asked, nullptr, 10)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "system code page " << GetACP() << ", asked " << asked;
}

BOOL CALLBACK collectStatic(HWND child, LPARAM texts) {
  wchar_t name[16] = L"";
  GetClassNameW(child, name, 16);
  if (lstrcmpiW(name, L"Static") == 0) {
    wchar_t text[256] = L"";
    GetWindowTextW(child, text, 256);
    if (text[0] != L'\0') reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(text);
  }
  return TRUE;
}

// The real box: the Shift_JIS text shows as the Japanese it is, also where
// the system's own code page is another.
TEST(DebugBoxCodePage, RealBoxShowsTheTextAsCodePage932) {
  ASSERT_TRUE(systemCodePageAsAsked());
  std::vector<std::wstring> texts;
  std::wstring caption;
  // IDOK is the probe: the box's OK button has that id, which is how ModalScript finds the box
  // among the thread's windows.
  ModalScript script(IDOK, [&](HWND box) {
    wchar_t text[256] = L"";
    GetWindowTextW(box, text, 256);
    caption = text;
    EnumChildWindows(box, collectStatic, reinterpret_cast<LPARAM>(&texts));
    // Posted, so the box closes from its own loop once the step has returned.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(IDOK, qorDebugBox(nullptr, "送信に失敗しました ｿｳｼﾝ"));
  EXPECT_TRUE(script.ran);
  EXPECT_FALSE(script.forcedClose);
  EXPECT_EQ(0u, caption.find(L"2: ")) << "caption starts with the error code";
  // collectStatic skips statics without text, so exactly one is left: the message.
  ASSERT_EQ(1u, texts.size());
  EXPECT_EQ(L"送信に失敗しました ｿｳｼﾝ", texts[0]);
}

}  // namespace
