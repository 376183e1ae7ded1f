// "Start with Windows" under Wine, against the real registry of the test
// prefix: the value under the current user's Run key, both menus' check
// marks, and a forced failure.

#include "res/resource.h"
#include "MainWindowFixture.h"

#include "platform/RunKey.h"
#include "win32/Win32RunKey.h"

namespace {

using Boxes = MessageBoxes;

// The per-user Run key, opened under HKEY_CURRENT_USER by every helper below; kValueName is the
// one value these tests read, write and delete.
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kValueName[] = "Zendrik";

// The real key whose changes fail with one system code; reads go through.
class FailingRunKey : public RunKey {
 public:
  // Wraps the real Win32RunKey: reads pass through to it, while write and remove return code
  // without touching the registry, so a failed toggle must leave the stored value exactly as it
  // was.
  explicit FailingRunKey(long code) : code(code) {}
  long read(const char* name, std::string& text) override { return real.read(name, text); }
  long write(const char*, const std::string&) override { return code; }
  long remove(const char*) override { return code; }
  Win32RunKey real;
  long code;
};

// The raw value as the registry holds it.
struct RegValue {
  LONG result = ERROR_FILE_NOT_FOUND;
  DWORD type = REG_NONE;
  std::string bytes;  // every byte stored, a terminating zero included
};

RegValue readRunValue() {
  RegValue value;
  HKEY key = nullptr;
  // A missing key comes back as the open call's error, so result alone tells whether a value was
  // found.
  value.result = RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key);
  if (value.result != ERROR_SUCCESS) return value;
  char data[2048];
  DWORD size = sizeof data;
  value.result =
      RegQueryValueExA(key, kValueName, nullptr, &value.type, reinterpret_cast<BYTE*>(data), &size);
  // size is the number of bytes the query stored, a string's terminating zero included; a value
  // too big for 2048 bytes fails with ERROR_MORE_DATA and leaves bytes empty.
  if (value.result == ERROR_SUCCESS) value.bytes.assign(data, size);
  RegCloseKey(key);
  return value;
}

void writeRunValue(const std::string& text, DWORD type = REG_SZ) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // text.size() + 1 stores the terminating zero too, the same layout as the own + '\0' the tests
  // compare against.
  EXPECT_EQ(RegSetValueExA(key, kValueName, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                           DWORD(text.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void deleteRunValue() {
  HKEY key = nullptr;
  // Without the key there is no value to delete.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, kValueName);
  RegCloseKey(key);
}

// Ids and states of the items of the popup menu open at the moment, taken
// from inside its modal loop, which is then closed.
struct ShownItem {
  UINT id;
  UINT state;
};
// Global because the timer callback receives no context from openMenu; cleared before each menu is
// opened.
std::vector<ShownItem> g_shown;
// Only this thread's: other test programs on the same display open menus too.
BOOL CALLBACK findOwnPopup(HWND window, LPARAM found) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  // "#32768" is the system class of popup menus; only a visible one counts, and FALSE stops the
  // enumeration at the first match.
  if (std::string(name) != "#32768" || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}
// Runs from the menu's modal loop on the 100 ms timer; the items are recorded only on the first
// tick that finds the popup, and EndMenu closes the menu so that the SendMessageA in openMenu
// returns.
void CALLBACK noteAndCloseMenu(HWND, UINT, UINT_PTR, DWORD) {
  HWND popup = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findOwnPopup, reinterpret_cast<LPARAM>(&popup));
  if (popup && g_shown.empty()) {
    HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      g_shown.push_back({GetMenuItemID(menu, i), GetMenuState(menu, i, MF_BYPOSITION)});
    }
  }
  EndMenu();
}

class MainWindowAutostartTest : public MainWindowFixture {
 protected:
  // The existing value is saved and deleted, so every test starts with no value; TearDown deletes
  // whatever the test left and writes the saved type and bytes back unchanged.
  void SetUp() override {
    MainWindowFixture::SetUp();
    // A value a developer set in this prefix comes back after the test.
    saved = readRunValue();
    deleteRunValue();
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    deleteRunValue();
    if (saved.result == ERROR_SUCCESS) {
      HKEY key = nullptr;
      RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr);
      RegSetValueExA(key, kValueName, 0, saved.type,
                     reinterpret_cast<const BYTE*>(saved.bytes.data()), DWORD(saved.bytes.size()));
      RegCloseKey(key);
    }
  }

  // The quoted full path of zendrik.exe in the test directory, the form the program is expected to
  // write.
  std::string ownCommand() const { return "\"" + directory + "\\zendrik.exe\""; }

  // Opens a menu for real and returns what it showed.
  std::vector<ShownItem> openMenu(UINT message, WPARAM wParam, LPARAM lParam) {
    g_shown.clear();
    // A thread timer with no window; SendMessageA blocks while the menu runs, and the timer is
    // killed only after it returns.
    UINT_PTR timer = SetTimer(nullptr, 0, 100, noteAndCloseMenu);
    SendMessageA(window->getHwnd(), message, wParam, lParam);
    KillTimer(nullptr, timer);
    pumpMessages();
    return g_shown;
  }
  // -1 when the menu showed no such item.
  static int checked(const std::vector<ShownItem>& items) {
    for (const ShownItem& item : items) {
      if (item.id == UINT(IDM_AUTOSTART)) return (item.state & MF_CHECKED) ? 1 : 0;
    }
    return -1;
  }
  // The ツール menu of the menu bar, opened by its mnemonic as Alt+T does.
  int toolsMenuChecked() { return checked(openMenu(WM_SYSCOMMAND, SC_KEYMENU, 't')); }
  // A right button press on tray icon 1, sent as the tray callback message.
  int trayMenuChecked() { return checked(openMenu(WM_TRAY_ICON, 1, WM_RBUTTONDOWN)); }

  std::string log() { return readWholeFile(directory + "\\zendrik.log"); }

  RegValue saved;
};

TEST_F(MainWindowAutostartTest, ChoosingWritesThenDeletesTheValueAndBothMenusFollow) {
  // At log level 6 both toggles are expected to be logged as " autostart on" and " autostart off",
  // each line ending in CR LF.
  start([](SettingsStore& store) { store.profile().logLevel = 6; });
  ASSERT_EQ(readRunValue().result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(toolsMenuChecked(), 0);
  EXPECT_EQ(trayMenuChecked(), 0);

  command(IDM_AUTOSTART);
  RegValue value = readRunValue();
  ASSERT_EQ(value.result, ERROR_SUCCESS);
  EXPECT_EQ(value.type, DWORD(REG_SZ));
  EXPECT_EQ(value.bytes, ownCommand() + '\0');
  EXPECT_EQ(toolsMenuChecked(), 1);
  EXPECT_EQ(trayMenuChecked(), 1);
  EXPECT_NE(log().find(" autostart on\r\n"), std::string::npos) << log();

  command(IDM_AUTOSTART);
  EXPECT_EQ(readRunValue().result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(toolsMenuChecked(), 0);
  EXPECT_EQ(trayMenuChecked(), 0);
  EXPECT_NE(log().find(" autostart off\r\n"), std::string::npos) << log();
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(alive());
}

TEST_F(MainWindowAutostartTest, ValuesWrittenElsewhereShowAtTheNextOpening) {
  start();
  const std::string own = ownCommand();
  std::string otherCase = own;
  // An upper-case copy of the path; the cases below expect it to count as on, so the match ignores
  // case.
  for (char& c : otherCase) c = char(toupper(static_cast<unsigned char>(c)));
  const struct {
    const char* what;
    std::string value;
    DWORD type;
    bool on;
  } cases[] = {
      {"this program", own, REG_SZ, true},
      {"this program, other case", otherCase, REG_SZ, true},
      {"this program as REG_EXPAND_SZ", own, REG_EXPAND_SZ, true},
      {"another copy", "\"C:\\Other Copy\\zendrik.exe\"", REG_SZ, false},
      {"this program without quotes", directory + "\\zendrik.exe", REG_SZ, false},
      {"this program with an argument", own + " /x", REG_SZ, false},
      {"not a string", own, REG_BINARY, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeRunValue(c.value, c.type);
    EXPECT_EQ(toolsMenuChecked(), int(c.on));
    EXPECT_EQ(trayMenuChecked(), int(c.on));

    // Unchecked: replaced by this program's path; checked: deleted.
    command(IDM_AUTOSTART);
    RegValue value = readRunValue();
    if (c.on) {
      EXPECT_EQ(value.result, ERROR_FILE_NOT_FOUND);
    } else {
      ASSERT_EQ(value.result, ERROR_SUCCESS);
      EXPECT_EQ(value.type, DWORD(REG_SZ));
      EXPECT_EQ(value.bytes, own + '\0');
    }
    EXPECT_EQ(toolsMenuChecked(), int(!c.on));
    EXPECT_EQ(trayMenuChecked(), int(!c.on));
    deleteRunValue();
  }
  EXPECT_TRUE(boxes.shown.empty());
}

// The system's text for code, with trailing CR and LF trimmed; empty when the system has none.
std::string systemText(DWORD code) {
  char text[512] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) --length;
  return std::string(text, length);
}

TEST_F(MainWindowAutostartTest, FailureShowsTheSystemsReasonAndChangesNothing) {
  FailingRunKey failing(ERROR_ACCESS_DENIED);
  seedSaveFile([](SettingsStore& store) { store.profile().logLevel = 9; });
  // build with the failing key in place of start(); whatever startUp showed is cleared so that
  // only the toggle's box is counted.
  build(services(sender, failing));
  ASSERT_EQ(window->startUp(GetModuleHandleA(nullptr)), 0);
  boxes.shown.clear();
  const std::string reason = systemText(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(reason.empty());

  const struct {
    bool before;
    const char* message;
  } cases[] = {
      {false, "Windows 起動時に実行するよう設定できませんでした。\n"},
      {true, "Windows 起動時に実行する設定を解除できませんでした。\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    if (c.before) writeRunValue(ownCommand());
    const RegValue before = readRunValue();
    boxes.shown.clear();
    command(IDM_AUTOSTART);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The fixed sentence, then the system's reason, then the code in parentheses:
    // ERROR_ACCESS_DENIED is 5.
    EXPECT_EQ(boxes.shown[0].text, c.message + reason + " (5)");
    EXPECT_EQ(boxes.shown[0].caption, "Zendrik");
    EXPECT_EQ(boxes.shown[0].type, Boxes::Ok | Boxes::IconError);
    EXPECT_EQ(boxes.shown[0].owner, window->getHwnd());
    const RegValue after = readRunValue();
    // The registry must read exactly as before the failed toggle, and both menus keep the old
    // check state.
    EXPECT_EQ(after.result, before.result);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(toolsMenuChecked(), int(c.before));
    EXPECT_EQ(trayMenuChecked(), int(c.before));
  }
  // Even at log level 9 a failed toggle writes no autostart line.
  EXPECT_EQ(log().find("autostart"), std::string::npos) << log();
  EXPECT_TRUE(alive());
}

}  // namespace
