/*
 * Checks how a tray-icon owner window builds notify-icon data and hands it to the shell function.
 * SetUp installs recordShell through setShellNotifyIconWideFunc, so each add, modify and delete is
 * captured in shellCalls instead of reaching the taskbar, and TearDown restores the previous
 * function and clears any ANSI one. The tests cover when icon messages are claimed and routed to
 * the left, right and double-click callbacks, re-adding on TaskbarCreated, removal on destruction,
 * cuts of tip and balloon texts at whole Shift_JIS characters, and an installed ANSI function
 * taking every call. The code-page fixture repeats conversions after asserting the system code
 * page the host was asked for.
 */
#include "QorTasktrayOwner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ControlTestHost.h"

namespace {

// The message the icon is set up with; iconMessage sends it with the mouse event in lParam and the
// icon id 1 in wParam.
const UINT kCallbackMessage = 1270;
const UINT kFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

// What the wide function was handed, the texts also in Shift_JIS for the
// cases written with byte counts.
struct ShellCall {
  DWORD message;
  NOTIFYICONDATAW data;  // the first form's part only
  std::wstring tip, info, infoTitle;
  UINT timeout;
  DWORD infoFlags;

  std::string tipBytes() const { return shiftJis(tip); }
  std::string infoBytes() const { return shiftJis(info); }
  std::string infoTitleBytes() const { return shiftJis(infoTitle); }

  // Two-pass WideCharToMultiByte: the first call with a null buffer only measures, the second
  // fills a string of that size. Passing text.size() means no terminator is counted or written.
  static std::string shiftJis(const std::wstring& text) {
    const int size = WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr,
                        nullptr);
    return out;
  }
};

// Global because recordShell is a plain function pointer with no user data; SetUp clears it for
// each test.
std::vector<ShellCall> shellCalls;

BOOL WINAPI recordShell(DWORD message, PNOTIFYICONDATAW data) {
  ShellCall call{message, {}, L"", L"", L"", 0, 0};
  // Only the first form's bytes are sure to belong to the data handed over.
  std::memcpy(&call.data, data, NOTIFYICONDATAW_V1_SIZE);
  // wcsnlen caps the read at the 64-unit szTip, so an unterminated tip cannot run past the field.
  call.tip.assign(data->szTip, wcsnlen(data->szTip, 64));
  // Balloon fields exist only from the second form on, so they are read only when cbSize says the
  // caller's structure is that large; otherwise they stay empty and zero.
  if (data->cbSize >= NOTIFYICONDATAW_V2_SIZE) {
    call.info.assign(data->szInfo, wcsnlen(data->szInfo, 256));
    call.infoTitle.assign(data->szInfoTitle, wcsnlen(data->szInfoTitle, 64));
    call.timeout = data->uTimeout;
    call.infoFlags = data->dwInfoFlags;
  }
  shellCalls.push_back(call);
  return TRUE;
}

// The ANSI function, as callers of earlier versions installed it.
struct AnsiShellCall {
  DWORD message;
  QorTasktrayOwner::NotifyIconData data;
  std::string info, infoTitle;
};

std::vector<AnsiShellCall> ansiShellCalls;

BOOL WINAPI recordAnsiShell(DWORD message, PNOTIFYICONDATAA data) {
  AnsiShellCall call{message, {}, "", ""};
  // Copies as many bytes as QorTasktrayOwner::NotifyIconData holds whatever cbSize says; the
  // balloon texts are read only when cbSize reaches the second ANSI form, each bounded by its
  // field size.
  std::memcpy(&call.data, data, sizeof call.data);
  if (data->cbSize >= NOTIFYICONDATAA_V2_SIZE) {
    call.info.assign(data->szInfo, strnlen(data->szInfo, sizeof data->szInfo));
    call.infoTitle.assign(data->szInfoTitle, strnlen(data->szInfoTitle, sizeof data->szInfoTitle));
  }
  ansiShellCalls.push_back(call);
  return TRUE;
}

// Counts the calls and remembers the owner passed to whichever callback it is given to.
struct CallbackLog {
  int calls = 0;
  QorWindow* owner = nullptr;
};

// The three callbacks differ only in their return value, 11, 22 and 33, so a result shows which
// one ran.
LRESULT onLeft(QorWindow* owner, void* userData) {
  CallbackLog* log = static_cast<CallbackLog*>(userData);
  ++log->calls;
  log->owner = owner;
  return 11;
}

LRESULT onRight(QorWindow* owner, void* userData) {
  CallbackLog* log = static_cast<CallbackLog*>(userData);
  ++log->calls;
  log->owner = owner;
  return 22;
}

LRESULT onDouble(QorWindow* owner, void* userData) {
  CallbackLog* log = static_cast<CallbackLog*>(userData);
  ++log->calls;
  log->owner = owner;
  return 33;
}

class QorTasktrayOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testhost::host();  // registers "pxclass"
    shellCalls.clear();
    ansiShellCalls.clear();
    // The replaced function is kept so TearDown can put it back for later tests.
    previous = QorTasktrayOwner::setShellNotifyIconWideFunc(recordShell);
    owner = new QorTasktrayOwner(nullptr, "pxclass", "tray", 0, WS_OVERLAPPEDWINDOW, nullptr, 0,
                                 GetModuleHandleA(nullptr));
    icon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    // The shell broadcasts this registered message when the taskbar is recreated; sending it here
    // mimics that.
    taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
  }
  void TearDown() override {
    QorWindow::destroy(owner);
    QorTasktrayOwner::setShellNotifyIconWideFunc(previous);
    QorTasktrayOwner::setShellNotifyIconFunc(nullptr);
  }

  // Delivers the same icon message twice, first by calling HandleMessage so handled can be read,
  // then through the window procedure. A claimed message therefore runs its callback twice, and
  // only the second route's result is returned.
  LRESULT iconMessage(LPARAM mouseMessage, int* handled) {
    owner->HandleMessage(owner->getHwnd(), kCallbackMessage, 1, mouseMessage, handled);
    return SendMessageA(owner->getHwnd(), kCallbackMessage, 1, mouseMessage);
  }

  QorShellNotifyIconWideFunc previous = nullptr;
  QorTasktrayOwner* owner = nullptr;
  HICON icon = nullptr;
  UINT taskbarCreated = 0;
};

TEST_F(QorTasktrayOwnerTest, NothingIsClaimedOrSentBeforeAnIconIsSet) {
  CallbackLog log;
  owner->addWmIconRbuttonDown(onRight, &log);
  int handled = -1;
  EXPECT_EQ(0, iconMessage(WM_RBUTTONDOWN, &handled));
  EXPECT_EQ(0, handled);
  owner->HandleMessage(owner->getHwnd(), taskbarCreated, 0, 0, &handled);
  EXPECT_EQ(0, handled);
  SendMessageA(owner->getHwnd(), taskbarCreated, 0, 0);
  // With no icon set, addNotifyIcon returns 0 without calling the shell, as the empty shellCalls
  // confirms.
  EXPECT_EQ(0, owner->addNotifyIcon());
  // Destroyed here so the test can check that no NIM_DELETE goes out for an icon never added;
  // owner is cleared so TearDown does not destroy it again.
  QorWindow::destroy(owner);
  owner = nullptr;
  EXPECT_EQ(0, log.calls);
  EXPECT_TRUE(shellCalls.empty());
}

TEST_F(QorTasktrayOwnerTest, SetNotifyIconAddsTheFirstDataForm) {
  owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, "Zendrik");
  ASSERT_EQ(1u, shellCalls.size());
  const ShellCall& call = shellCalls[0];
  EXPECT_EQ(static_cast<DWORD>(NIM_ADD), call.message);
  // setNotifyIcon sends the smallest form of the structure, so the shell gets no balloon fields.
  EXPECT_EQ(static_cast<DWORD>(NOTIFYICONDATAW_V1_SIZE), call.data.cbSize);
  EXPECT_EQ(owner->getHwnd(), call.data.hWnd);
  EXPECT_EQ(1u, call.data.uID);
  EXPECT_EQ(kFlags, call.data.uFlags);
  EXPECT_EQ(kCallbackMessage, call.data.uCallbackMessage);
  EXPECT_EQ(icon, call.data.hIcon);
  EXPECT_EQ(L"Zendrik", call.tip);
}

TEST_F(QorTasktrayOwnerTest, IconMessagesRouteToTheirCallbacks) {
  CallbackLog left, right, twice;
  owner->addWmIconLbuttonDown(onLeft, &left);
  owner->addWmIconRbuttonDown(onRight, &right);
  owner->addWmIconLDblClick(onDouble, &twice);
  owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, "Zendrik");

  struct Case {
    LPARAM mouse;
    int handled;
    LRESULT result;
    CallbackLog* log;
  };
  const Case cases[] = {
      {WM_LBUTTONDOWN, 1, 11, &left},    {WM_RBUTTONDOWN, 1, 22, &right},
      {WM_LBUTTONDBLCLK, 1, 33, &twice}, {WM_MOUSEMOVE, 0, 0, nullptr},
      {WM_LBUTTONUP, 0, 0, nullptr},     {WM_RBUTTONUP, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mouse);
    left = right = twice = CallbackLog();
    int handled = -1;
    // Once through HandleMessage directly, once through the window.
    EXPECT_EQ(c.result, iconMessage(c.mouse, &handled));
    EXPECT_EQ(c.handled, handled);
    // Two calls per claimed message, one per route in iconMessage; mouse moves and button releases
    // reach no callback at all.
    EXPECT_EQ(c.log != nullptr ? 2 : 0, left.calls + right.calls + twice.calls);
    if (c.log != nullptr) {
      EXPECT_EQ(2, c.log->calls);
      EXPECT_EQ(owner, c.log->owner);
    }
  }
}

TEST_F(QorTasktrayOwnerTest, PressesWithoutACallbackAreClaimedWithZero) {
  CallbackLog twice;
  owner->addWmIconLDblClick(onDouble, &twice);
  owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, "Zendrik");
  const LPARAM presses[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN};
  for (LPARAM press : presses) {
    int handled = 0;
    // With no callback for a press, the press is still claimed (handled becomes 1) and yields 0;
    // handled starts at 0 here, so only the owner can have set it.
    EXPECT_EQ(0, owner->HandleMessage(owner->getHwnd(), kCallbackMessage, 1, press, &handled));
    EXPECT_EQ(1, handled);
  }
  EXPECT_EQ(0, twice.calls);
  // Through the window procedure, the registered double-click callback's 33 comes back as the
  // result of SendMessageA.
  EXPECT_EQ(33, SendMessageA(owner->getHwnd(), kCallbackMessage, 1, WM_LBUTTONDBLCLK));
  EXPECT_EQ(1, twice.calls);
}

TEST_F(QorTasktrayOwnerTest, TaskbarCreatedAddsTheSameIconAgain) {
  owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, "Zendrik");
  owner->delNotifyIcon();  // the icon stays set: a new taskbar gets it back
  EXPECT_EQ(0, SendMessageA(owner->getHwnd(), taskbarCreated, 0, 0));
  ASSERT_EQ(3u, shellCalls.size());
  EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), shellCalls[1].message);
  EXPECT_EQ(static_cast<DWORD>(NIM_ADD), shellCalls[2].message);
  // The re-add repeats the first form of the original NIM_ADD byte for byte, so handle, id, flags,
  // icon and tip all match.
  EXPECT_EQ(0, std::memcmp(&shellCalls[0].data, &shellCalls[2].data, NOTIFYICONDATAW_V1_SIZE));
}

TEST_F(QorTasktrayOwnerTest, DestructionRemovesTheIcon) {
  owner->setNotifyIcon(3, kFlags, kCallbackMessage, icon, "Zendrik");
  QorWindow::destroy(owner);
  owner = nullptr;
  ASSERT_EQ(2u, shellCalls.size());
  EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), shellCalls[1].message);
  // The delete carries the id given to setNotifyIcon, here 3.
  EXPECT_EQ(3u, shellCalls[1].data.uID);
}

// Regression: a long tip must be cut to the 64-byte field, not overflow it,
// and never end in half a double-byte character.
TEST_F(QorTasktrayOwnerTest, TipIsCutToSixtyThreeBytes) {
  const std::string exact(63, 'a');
  const std::string longer(100, 'b');
  std::string doubleByte = std::string(62, 'c') + "送信";  // lead byte would be 63rd
  struct Case {
    const char* tip;
    std::string expected;
  };
  // 63 single-byte characters fit exactly; 100 are cut to 63; 62 'c' plus a double-byte character
  // whose lead byte would be the 63rd lose that whole character, leaving 62. Empty and null tips
  // both give an empty tip.
  const Case cases[] = {
      {exact.c_str(), exact},
      {longer.c_str(), std::string(63, 'b')},
      {doubleByte.c_str(), std::string(62, 'c')},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    shellCalls.clear();
    owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, c.tip);
    ASSERT_EQ(1u, shellCalls.size());
    EXPECT_EQ(c.expected, shellCalls[0].tipBytes());
  }
}

TEST_F(QorTasktrayOwnerTest, NewTipModifiesTheIconOnlyWhenItChanges) {
  // Without an icon, setNotifyTip returns FALSE and sends nothing.
  EXPECT_EQ(FALSE, owner->setNotifyTip("before the icon"));
  EXPECT_TRUE(shellCalls.empty());
  owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, "Zendrik");
  // The eight-byte prefix plus 54 'x' make 62 bytes, so the double-byte character that follows is
  // dropped whole.
  const std::string longTip = "Zendrik\n" + std::string(54, 'x') + "送信";  // lead byte 63rd
  EXPECT_EQ(TRUE, owner->setNotifyTip(longTip.c_str()));
  // The repeated tip still returns TRUE but sends nothing, since only a tip that differs from the
  // stored cut one leads to NIM_MODIFY; hence two calls in all.
  EXPECT_EQ(TRUE, owner->setNotifyTip(longTip.c_str()));
  ASSERT_EQ(2u, shellCalls.size());
  EXPECT_EQ(static_cast<DWORD>(NIM_MODIFY), shellCalls[1].message);
  const std::string cut = "Zendrik\n" + std::string(54, 'x');
  EXPECT_EQ(cut, shellCalls[1].tipBytes());
  // The modify keeps the stored flags and icon, not only the tip.
  EXPECT_EQ(kFlags, shellCalls[1].data.uFlags);
  EXPECT_EQ(icon, shellCalls[1].data.hIcon);
  EXPECT_EQ(cut, std::string(owner->getNotifyTip()));

  // A new taskbar gets the icon back with the tip it showed last.
  SendMessageA(owner->getHwnd(), taskbarCreated, 0, 0);
  ASSERT_EQ(3u, shellCalls.size());
  EXPECT_EQ(static_cast<DWORD>(NIM_ADD), shellCalls[2].message);
  EXPECT_EQ(cut, shellCalls[2].tipBytes());
}

TEST_F(QorTasktrayOwnerTest, BalloonModifiesTheIconWithTheInfoFields) {
  EXPECT_EQ(FALSE, owner->showBalloon("before", "the icon", NIIF_WARNING));
  EXPECT_TRUE(shellCalls.empty());
  owner->setNotifyIcon(4, kFlags, kCallbackMessage, icon, "Zendrik\n次回");
  EXPECT_EQ(TRUE, owner->showBalloon("送信に失敗しました", "一行目\n二行目", NIIF_WARNING));
  ASSERT_EQ(2u, shellCalls.size());
  const ShellCall& call = shellCalls[1];
  EXPECT_EQ(static_cast<DWORD>(NIM_MODIFY), call.message);
  // The balloon goes in the second, larger form because only that form holds szInfo, szInfoTitle,
  // uTimeout and dwInfoFlags.
  EXPECT_EQ(static_cast<DWORD>(NOTIFYICONDATAW_V2_SIZE), call.data.cbSize);
  EXPECT_EQ(owner->getHwnd(), call.data.hWnd);
  EXPECT_EQ(4u, call.data.uID);
  // Only the balloon changes: no icon, tip or message flag goes with it.
  EXPECT_EQ(static_cast<UINT>(NIF_INFO), call.data.uFlags);
  EXPECT_EQ(L"送信に失敗しました", call.infoTitle);
  EXPECT_EQ(L"一行目\n二行目", call.info);
  EXPECT_EQ(static_cast<DWORD>(NIIF_WARNING), call.infoFlags);
  // Only a lower bound is checked: at least 10000 milliseconds.
  EXPECT_GE(call.timeout, 10000u);
  // The balloon leaves the stored tip as it was.
  EXPECT_STREQ("Zendrik\n次回", owner->getNotifyTip());

  // The stored data keeps its first form: a new taskbar gets the plain icon.
  SendMessageA(owner->getHwnd(), taskbarCreated, 0, 0);
  ASSERT_EQ(3u, shellCalls.size());
  EXPECT_EQ(static_cast<DWORD>(NIM_ADD), shellCalls[2].message);
  EXPECT_EQ(static_cast<DWORD>(NOTIFYICONDATAW_V1_SIZE), shellCalls[2].data.cbSize);
  EXPECT_EQ(kFlags, shellCalls[2].data.uFlags);
}

// Regression guard: the fields are 256 and 64 bytes; longer texts are cut
// at a whole character and never overflow them.
TEST_F(QorTasktrayOwnerTest, BalloonTextsAreCutToTheirFields) {
  owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, "Zendrik");
  // The text field allows 255 bytes, so with 254 'x' the double-byte character goes and 254
  // remain; the 100-byte title keeps 63 and the 300-byte plain text keeps 255.
  const std::string longText = std::string(254, 'x') + "失敗";  // lead byte would be 255th
  const std::string longTitle = std::string(100, 't');
  const std::string plainText = std::string(300, 'y');
  struct Case {
    const char* title;
    const char* text;
    std::string expectedTitle, expectedText;
  };
  const Case cases[] = {
      {longTitle.c_str(), longText.c_str(), std::string(63, 't'), std::string(254, 'x')},
      {"t", plainText.c_str(), "t", std::string(255, 'y')},
      {nullptr, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    shellCalls.clear();
    // showBalloon returns TRUE even for a null title and text, which become empty fields.
    EXPECT_EQ(TRUE, owner->showBalloon(c.title, c.text, NIIF_INFO));
    ASSERT_EQ(1u, shellCalls.size());
    EXPECT_EQ(c.expectedTitle, shellCalls[0].infoTitleBytes());
    EXPECT_EQ(c.expectedText, shellCalls[0].infoBytes());
  }
}

// A click on the balloon is left to the class that owns the icon: it goes
// through the window's routing like any unclaimed message.
TEST_F(QorTasktrayOwnerTest, BalloonNotificationsAreLeftUnclaimed) {
  CallbackLog left, right, twice;
  owner->addWmIconLbuttonDown(onLeft, &left);
  owner->addWmIconRbuttonDown(onRight, &right);
  owner->addWmIconLDblClick(onDouble, &twice);
  owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, "Zendrik");
  const LPARAM notifications[] = {NIN_BALLOONSHOW, NIN_BALLOONHIDE, NIN_BALLOONTIMEOUT,
                                  NIN_BALLOONUSERCLICK};
  for (LPARAM notification : notifications) {
    SCOPED_TRACE(notification);
    int handled = -1;
    // Balloon notifications come back unclaimed with 0, and none of the three registered mouse
    // callbacks runs.
    EXPECT_EQ(0, iconMessage(notification, &handled));
    EXPECT_EQ(0, handled);
  }
  EXPECT_EQ(0, left.calls + right.calls + twice.calls);
}

// Callers of earlier versions installed the ANSI function: it still gets
// every call, in the ANSI forms with the Shift_JIS texts, until taken away.
TEST_F(QorTasktrayOwnerTest, AnInstalledAnsiFunctionGetsTheCallsAsBefore) {
  // setShellNotifyIconFunc returns the function it replaces, null here because TearDown always
  // clears it.
  EXPECT_EQ(nullptr, QorTasktrayOwner::setShellNotifyIconFunc(recordAnsiShell));
  owner->setNotifyIcon(2, kFlags, kCallbackMessage, icon, "Zendrik\n次回");
  owner->setNotifyTip("Zendrik\n停止中");
  owner->showBalloon("送信に失敗しました", "一行目", NIIF_WARNING);
  // While an ANSI function is installed, the wide function gets nothing.
  EXPECT_TRUE(shellCalls.empty());
  ASSERT_EQ(3u, ansiShellCalls.size());
  EXPECT_EQ(static_cast<DWORD>(NIM_ADD), ansiShellCalls[0].message);
  EXPECT_EQ(88u, ansiShellCalls[0].data.cbSize);
  EXPECT_EQ(2u, ansiShellCalls[0].data.uID);
  EXPECT_STREQ("Zendrik\n次回", ansiShellCalls[0].data.szTip);
  EXPECT_STREQ("Zendrik\n停止中", ansiShellCalls[1].data.szTip);
  EXPECT_EQ(static_cast<DWORD>(NOTIFYICONDATAA_V2_SIZE), ansiShellCalls[2].data.cbSize);
  EXPECT_EQ("送信に失敗しました", ansiShellCalls[2].infoTitle);
  EXPECT_EQ("一行目", ansiShellCalls[2].info);

  // Removing the ANSI function sends later calls to the wide one again; the delete carries the tip
  // last set by setNotifyTip, converted to UTF-16.
  EXPECT_EQ(recordAnsiShell, QorTasktrayOwner::setShellNotifyIconFunc(nullptr));
  owner->delNotifyIcon();
  EXPECT_EQ(3u, ansiShellCalls.size());
  ASSERT_EQ(1u, shellCalls.size());
  EXPECT_EQ(L"Zendrik\n停止中", shellCalls[0].tip);
}

TEST_F(QorTasktrayOwnerTest, RealShellAddsAndRemovesTheIcon) {
  // Clearing the wide function lets the owner's calls reach the shell itself, and each of them
  // must report success.
  QorTasktrayOwner::setShellNotifyIconWideFunc(nullptr);
  owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, "Zendrik test");
  EXPECT_TRUE(owner->delNotifyIcon());
  EXPECT_TRUE(owner->addNotifyIcon());
  // The shell takes the balloon's form of the data.
  EXPECT_TRUE(owner->showBalloon("送信に失敗しました", "テスト", NIIF_WARNING));
  // The destructor removes it again.
}

// Also run as on an English system: the Shift_JIS texts reach the shell
// as the UTF-16 they stand for.
class QorTasktrayOwnerCodePageTest : public QorTasktrayOwnerTest {
 protected:
  // The code page is asserted before the base SetUp runs, so a wrong system page stops the test
  // before any window is made.
  void SetUp() override {
    ASSERT_TRUE(testhost::systemCodePageAsAsked());
    QorTasktrayOwnerTest::SetUp();
  }
};

// Half-width kana and double-byte characters whose trail byte is a backslash must all survive the
// Shift_JIS to UTF-16 conversion, and getNotifyTip still returns the Shift_JIS form.
TEST_F(QorTasktrayOwnerCodePageTest, TipAndBalloonReachTheShellAsUtf16) {
  owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, "Zendrik\n次回 ｿｳｼﾝ 10:00");
  owner->setNotifyTip("Zendrik\n表示中");
  owner->showBalloon("送信に失敗しました", "宛先: 予定表\n再送します", NIIF_WARNING);
  ASSERT_EQ(3u, shellCalls.size());
  EXPECT_EQ(L"Zendrik\n次回 ｿｳｼﾝ 10:00", shellCalls[0].tip);
  EXPECT_EQ(L"Zendrik\n表示中", shellCalls[1].tip);
  EXPECT_EQ(L"送信に失敗しました", shellCalls[2].infoTitle);
  EXPECT_EQ(L"宛先: 予定表\n再送します", shellCalls[2].info);
  EXPECT_STREQ("Zendrik\n表示中", owner->getNotifyTip());
}

// The cut is made in Shift_JIS bytes, as before, then converted: 63 bytes
// of double-byte characters are 31 of them.
TEST_F(QorTasktrayOwnerCodePageTest, CutTextsConvertWhole) {
  std::string tip;
  std::wstring tipWide;
  for (int i = 0; i < 40; ++i) {
    tip += "予";
    tipWide += L"予";
  }
  owner->setNotifyIcon(1, kFlags, kCallbackMessage, icon, tip.c_str());
  // Forty double-byte characters are 80 bytes; the tip and title fields keep 63, which ends
  // mid-character, so 31 characters (62 bytes) pass, while the text field's 255 bytes hold the
  // leading 'x' and all 80.
  owner->showBalloon(tip.c_str(), ("x" + tip).c_str(), NIIF_INFO);
  ASSERT_EQ(2u, shellCalls.size());
  EXPECT_EQ(tipWide.substr(0, 31), shellCalls[0].tip);
  EXPECT_EQ(tipWide.substr(0, 31), shellCalls[1].infoTitle);
  EXPECT_EQ(L"x" + tipWide, shellCalls[1].info);
}

}  // namespace
