/*
 * Drives the real about box from pimbrel.dll through ModalScript, with a RecordingOpener in place
 * of the shell so a click on the link is only recorded. The first test checks the shown texts and
 * icon, the hand pointer over the link, the opened address, and, through a WH_CALLWNDPROC hook,
 * that the link has its first window procedure back when it is destroyed. The others open the box
 * twice through Close, expect true for a module without the template, and check that the texts
 * stay Shift_JIS whatever the system code page.
 */
#include "pimbrel.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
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

// Window procedures are compared by this value: a link whose value differs from a plain static's
// has been subclassed.
LONG_PTR windowProc(HWND window) { return GetWindowLongPtrA(window, GWLP_WNDPROC); }

// The link control's window procedure at the moment it is destroyed.
LONG_PTR linkProcAtDestroy = 0;
// WH_CALLWNDPROC sees each sent message before the target's procedure runs, so at WM_DESTROY this
// reads the procedure the link still has.
LRESULT CALLBACK watchLinkDestroy(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_DESTROY &&
      GetDlgCtrlID(call->hwnd) == VersionDialog::linkId) {
    linkProcAtDestroy = windowProc(call->hwnd);
  }
  // Passes the call on, so the message reaches the link as usual.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

class VersionDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Put back in TearDown so later tests get the opener they had; linkProcAtDestroy is reset
    // because every test shares that global.
    previousOpener = VersionDialog::setShellOpener(&opener);
    linkProcAtDestroy = 0;
  }
  void TearDown() override { VersionDialog::setShellOpener(previousOpener); }

  // The dialog template is in pimbrel.dll's resources; the test program itself has none.
  HINSTANCE pimbrelModule() { return GetModuleHandleA("pimbrel.dll"); }

  RecordingOpener opener;
  ShellOpener* previousOpener = nullptr;
};

TEST_F(VersionDialogTest, ShowsArgumentsOpensLinkAndRestoresLinkProcOnEsc) {
  const char name[] = "テスト製品";
  const char version[] = "9.87";
  const char copyright[] = "Copyright (C) 試験 2026";
  HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(32516));  // IDI_INFORMATION
  // Hooks only this thread, where the modal loop and the link run.
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, watchLinkDestroy, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);

  // Filled inside the step and compared only after qorShowVersionDialog returns and the dialog is
  // gone.
  LONG_PTR staticProc = 0, linkProcWhileOpen = 0;
  ModalScript script(VersionDialog::linkId, [&](HWND dialog) {
    char caption[64] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "バージョン情報");  // the template's text, read back as Shift_JIS
    EXPECT_EQ(itemText(dialog, VersionDialog::nameId), name);
    EXPECT_EQ(itemText(dialog, VersionDialog::versionId), version);
    EXPECT_EQ(itemText(dialog, VersionDialog::copyrightId), copyright);
    // STM_GETICON hands back the icon that was set, so the check compares the very handle passed
    // in.
    EXPECT_EQ(reinterpret_cast<HICON>(
                  SendDlgItemMessageA(dialog, VersionDialog::iconId, STM_GETICON, 0, 0)),
              icon);

    HWND link = GetDlgItem(dialog, VersionDialog::linkId);
    // The name item is a plain static, so its procedure is what an unsubclassed static has.
    staticProc = windowProc(GetDlgItem(dialog, VersionDialog::nameId));
    linkProcWhileOpen = windowProc(link);

    // Pointer over the link: a hand, not the arrow; elsewhere the arrow.
    const HCURSOR arrow = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    auto pointerOver = [](HWND window) {
      // Sent as the system sends it when the mouse moves over the client area; the window's answer
      // sets the pointer, which GetCursor reads back.
      SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      return GetCursor();
    };
    const HCURSOR hand = pointerOver(link);
    EXPECT_NE(hand, nullptr);
    EXPECT_NE(hand, arrow);
    // The static and the dialog itself keep the arrow, and back over the link the same hand comes
    // again, since it is loaded once per dialog.
    EXPECT_EQ(pointerOver(GetDlgItem(dialog, VersionDialog::nameId)), arrow);
    EXPECT_EQ(pointerOver(dialog), arrow);
    EXPECT_EQ(pointerOver(link), hand);

    // A click opens the address the link shows.
    SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    // linkProc opens on button down; the up follows as in a real click, and exactly one open must
    // result.
    SendMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], VersionDialog::homePage);
    // The opened address must equal the link's shown text, so homePage and the template agree.
    EXPECT_EQ(opener.opened[0], itemText(dialog, VersionDialog::linkId));

    // Leaves a PNG in the build folder for a person to check the rendered texts.
    EXPECT_TRUE(windowshot::capture(dialog, windowshot::pathInBuild("version_dialog_pimbrel")));
    // Posted, so the dialog's own loop handles Esc as the close command after the step returns.
    PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  });

  // False means the dialog was created; the call returns only once Esc has closed it.
  EXPECT_FALSE(qorShowVersionDialog(pimbrelModule(), nullptr, name, version, copyright, icon));
  UnhookWindowsHookEx(hook);
  EXPECT_TRUE(script.ran);
  EXPECT_FALSE(script.forcedClose) << "Esc did not close the dialog";
  // The link had its own procedure while open and the static's again when destroyed, seen through
  // the hook.
  EXPECT_NE(linkProcWhileOpen, staticProc) << "link was not subclassed";
  EXPECT_EQ(linkProcAtDestroy, staticProc) << "link kept the link procedure";
}

TEST_F(VersionDialogTest, CloseButtonEndsDialogAndOpensAgain) {
  // Two rounds: the first must leave the shared dialog state reset, or the second would not open
  // and close the same way.
  for (int round = 0; round < 2; ++round) {
    ModalScript script(VersionDialog::linkId, [](HWND dialog) {
      // The same command a click on Close sends: closeId with BN_CLICKED and the button's handle.
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(VersionDialog::closeId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, VersionDialog::closeId)));
    });
    EXPECT_FALSE(qorShowVersionDialog(pimbrelModule(), nullptr, "a", "b", "c", nullptr));
    EXPECT_TRUE(script.ran);
    EXPECT_FALSE(script.forcedClose);
  }
  // No click reached the link in either round.
  EXPECT_TRUE(opener.opened.empty());
}

TEST_F(VersionDialogTest, ModuleWithoutTemplateReturnsTrue) {
  // The test program carries no template 2118.
  EXPECT_TRUE(qorShowVersionDialog(GetModuleHandleA(nullptr), nullptr, "a", "b", "c", nullptr));
}

::testing::AssertionResult systemCodePageAsAsked() {
  const char* asked = std::getenv("ZENDRIK_SYSTEM_CODE_PAGE");
  // Same check as in the debug box tests: the test fails rather than passing on a code page it did
  // not ask for.
  if (asked == nullptr || GetACP() == std::strtoul(asked, nullptr, 10)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "system code page " << GetACP() << ", asked " << asked;
}

// Read as UTF-16, so the comparison does not depend on the system's ANSI code page.
std::wstring wideItemText(HWND dialog, int id) {
  wchar_t text[256] = L"";
  GetDlgItemTextW(dialog, id, text, 256);
  return text;
}

// Also run as on an English system (see zendrik_add_cp1252_run): the texts
// are Shift_JIS there too, and the link still opens its address.
TEST_F(VersionDialogTest, CodePageOfTheSystemDoesNotChangeTheTexts) {
  ASSERT_TRUE(systemCodePageAsAsked());
  ModalScript script(VersionDialog::linkId, [&](HWND dialog) {
    wchar_t caption[64] = L"";
    GetWindowTextW(dialog, caption, 64);
    EXPECT_EQ(std::wstring(L"バージョン情報"), caption);
    EXPECT_TRUE(IsWindowUnicode(dialog));
    // Half-width katakana are single bytes in Shift_JIS, which another ANSI code page would read
    // as different characters.
    EXPECT_EQ(L"テスト製品 ｿｳｼﾝ", wideItemText(dialog, VersionDialog::nameId));
    EXPECT_EQ(L"9.87", wideItemText(dialog, VersionDialog::versionId));
    EXPECT_EQ(L"Copyright (C) 試験 2026", wideItemText(dialog, VersionDialog::copyrightId));
    HWND link = GetDlgItem(dialog, VersionDialog::linkId);
    EXPECT_TRUE(IsWindowUnicode(link)) << "the subclassed link turned ANSI";
    SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_FALSE(qorShowVersionDialog(pimbrelModule(), nullptr, "テスト製品 ｿｳｼﾝ", "9.87",
                                    "Copyright (C) 試験 2026", nullptr));
  EXPECT_TRUE(script.ran);
  EXPECT_FALSE(script.forcedClose);
  // The click still went through the subclass, and opened homePage once, as on a Japanese system.
  ASSERT_EQ(1u, opener.opened.size());
  EXPECT_EQ(VersionDialog::homePage, opener.opened[0]);
}

}  // namespace
