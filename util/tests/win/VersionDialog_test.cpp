#include "pimbrel.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ModalScript.h"
#include "WindowShot.h"
#include "win/VersionDialog.h"

namespace {

class RecordingOpener : public ShellOpener {
 public:
  void open(const char* address) override { opened.push_back(address); }
  std::vector<std::string> opened;
};

std::string itemText(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

LONG_PTR windowProc(HWND window) { return GetWindowLongPtrA(window, GWLP_WNDPROC); }

// The link control's window procedure at the moment it is destroyed.
LONG_PTR linkProcAtDestroy = 0;
LRESULT CALLBACK watchLinkDestroy(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_DESTROY &&
      GetDlgCtrlID(call->hwnd) == VersionDialog::linkId) {
    linkProcAtDestroy = windowProc(call->hwnd);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

class VersionDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousOpener = VersionDialog::setShellOpener(&opener);
    linkProcAtDestroy = 0;
  }
  void TearDown() override { VersionDialog::setShellOpener(previousOpener); }

  HINSTANCE pimbrelModule() { return GetModuleHandleA("pimbrel.dll"); }

  RecordingOpener opener;
  ShellOpener* previousOpener = nullptr;
};

TEST_F(VersionDialogTest, ShowsArgumentsOpensLinkAndRestoresLinkProcOnEsc) {
  const char name[] = "テスト製品";
  const char version[] = "9.87";
  const char copyright[] = "Copyright (C) 試験 2026";
  HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(32516));  // IDI_INFORMATION
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, watchLinkDestroy, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);

  LONG_PTR staticProc = 0, linkProcWhileOpen = 0;
  ModalScript script(VersionDialog::linkId, [&](HWND dialog) {
    char caption[64] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "バージョン情報");  // the template's text, read back as Shift_JIS
    EXPECT_EQ(itemText(dialog, VersionDialog::nameId), name);
    EXPECT_EQ(itemText(dialog, VersionDialog::versionId), version);
    EXPECT_EQ(itemText(dialog, VersionDialog::copyrightId), copyright);
    EXPECT_EQ(reinterpret_cast<HICON>(
                  SendDlgItemMessageA(dialog, VersionDialog::iconId, STM_GETICON, 0, 0)),
              icon);

    HWND link = GetDlgItem(dialog, VersionDialog::linkId);
    staticProc = windowProc(GetDlgItem(dialog, VersionDialog::nameId));
    linkProcWhileOpen = windowProc(link);

    // Pointer over the link: a hand, not the arrow; elsewhere the arrow.
    const HCURSOR arrow = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    auto pointerOver = [](HWND window) {
      SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      return GetCursor();
    };
    const HCURSOR hand = pointerOver(link);
    EXPECT_NE(hand, nullptr);
    EXPECT_NE(hand, arrow);
    EXPECT_EQ(pointerOver(GetDlgItem(dialog, VersionDialog::nameId)), arrow);
    EXPECT_EQ(pointerOver(dialog), arrow);
    EXPECT_EQ(pointerOver(link), hand);

    // A click opens the address the link shows.
    SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], VersionDialog::homePage);
    EXPECT_EQ(opener.opened[0], itemText(dialog, VersionDialog::linkId));

    EXPECT_TRUE(windowshot::capture(dialog, windowshot::pathInBuild("version_dialog_pimbrel")));
    PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  });

  EXPECT_FALSE(qorShowVersionDialog(pimbrelModule(), nullptr, name, version, copyright, icon));
  UnhookWindowsHookEx(hook);
  EXPECT_TRUE(script.ran);
  EXPECT_FALSE(script.forcedClose) << "Esc did not close the dialog";
  EXPECT_NE(linkProcWhileOpen, staticProc) << "link was not subclassed";
  EXPECT_EQ(linkProcAtDestroy, staticProc) << "link kept the link procedure";
}

TEST_F(VersionDialogTest, CloseButtonEndsDialogAndOpensAgain) {
  for (int round = 0; round < 2; ++round) {
    ModalScript script(VersionDialog::linkId, [](HWND dialog) {
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(VersionDialog::closeId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, VersionDialog::closeId)));
    });
    EXPECT_FALSE(qorShowVersionDialog(pimbrelModule(), nullptr, "a", "b", "c", nullptr));
    EXPECT_TRUE(script.ran);
    EXPECT_FALSE(script.forcedClose);
  }
  EXPECT_TRUE(opener.opened.empty());
}

TEST_F(VersionDialogTest, ModuleWithoutTemplateReturnsTrue) {
  // The test program carries no template 2118.
  EXPECT_TRUE(qorShowVersionDialog(GetModuleHandleA(nullptr), nullptr, "a", "b", "c", nullptr));
}

}  // namespace
