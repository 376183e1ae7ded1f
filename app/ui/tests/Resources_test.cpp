/*
 * Tests the resources linked into the test executable and how it runs. Dialog templates are parsed
 * by hand from their raw extended-template bytes, and each control's place, size, class, text and
 * style bits are compared. The tray menu's items and separators are checked by position, and the
 * icon group must hold exactly the listed sizes. The version dialog is driven through a scripted
 * callback. The built program's manifest is read as data, and the process must show per-monitor
 * DPI awareness and version 6 buttons.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "res/resource.h"
#include "../../../util/tests/win/ModalScript.h"
#include "../../../util/tests/win/WindowShot.h"
#include "pimbrel.h"

namespace {

// The null module handle is the running executable, so every lookup here reads the test binary's
// own resources.
HINSTANCE program() { return GetModuleHandleA(nullptr); }

// UTF-16 resource text as the program's 8-bit text (code page 932).
std::string toAnsi(const wchar_t* text) {
  char out[512] = "";
  // A length of -1 converts up to and including the terminator, so out is NUL-terminated whenever
  // the text fits.
  WideCharToMultiByte(932, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return out;
}

// One control of an extended dialog template.
struct Item {
  // Read as a signed 32-bit value, so the template's unnamed statics come out as -1 and match the
  // expected -1 entries.
  int id;
  int x, y, cx, cy;
  std::string className;  // "#128" style for the predefined ordinals
  std::string text;
  DWORD style;
};

struct Template {
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  int pointSize = 0;
  std::string face;
  std::vector<Item> items;
};

// A forward-only cursor over raw template bytes, with no bounds checks. Each read advances p, so
// callers must read fields in exact layout order. memcpy avoids unaligned access, because template
// fields fall on 2-byte boundaries.
class Reader {
 public:
  explicit Reader(const uint8_t* at) : p(at) {}
  uint16_t word() {
    uint16_t v;
    memcpy(&v, p, 2);
    p += 2;
    return v;
  }
  uint32_t dword() {
    uint32_t v;
    memcpy(&v, p, 4);
    p += 4;
    return v;
  }
  int16_t shortValue() { return static_cast<int16_t>(word()); }
  std::string text() {
    std::wstring s;
    // Consumes UTF-16 units through the zero terminator, which is also skipped.
    for (uint16_t c; (c = word()) != 0;) s.push_back(static_cast<wchar_t>(c));
    return toAnsi(s.c_str());
  }
  // A name or an ordinal (0xFFFF then the number, shown as "#n").
  std::string nameOrOrdinal() {
    // Peeks without advancing. On 0xFFFF it consumes the marker and the ordinal, so FFFF 0080
    // yields "#128", the predefined button class.
    uint16_t first;
    memcpy(&first, p, 2);
    if (first == 0xFFFF) {
      word();
      return "#" + std::to_string(word());
    }
    return text();
  }
  void alignDword(const uint8_t* base) {
    while ((p - base) % 4) ++p;
  }
  void skip(size_t n) { p += n; }
  const uint8_t* p;
};

Template loadTemplate(int id) {
  // A missing resource returns this default Template, with an empty caption and no items, so the
  // expectations fail instead of reading through a null pointer.
  Template t;
  HRSRC found = FindResourceA(program(), MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));  // RT_DIALOG
  if (!found) return t;
  const uint8_t* base = static_cast<const uint8_t*>(LockResource(LoadResource(program(), found)));
  Reader r(base);
  // Both reads run even when an expectation fails, so the cursor stays in step with the layout.
  EXPECT_EQ(r.word(), 1);       // dlgVer
  EXPECT_EQ(r.word(), 0xFFFF);  // extended template
  r.dword();                    // help id
  r.dword();                    // extended style
  t.style = r.dword();
  // The control count sits before the coordinates in the layout, which is why it is read here.
  const int count = r.word();
  t.x = r.shortValue();
  t.y = r.shortValue();
  t.cx = r.shortValue();
  t.cy = r.shortValue();
  r.nameOrOrdinal();  // menu
  r.nameOrOrdinal();  // class
  t.caption = r.text();
  // The font fields exist only with DS_SETFONT. Reading them otherwise would shift every control
  // that follows.
  if (t.style & DS_SETFONT) {
    t.pointSize = r.word();
    r.word();   // weight
    r.skip(2);  // italic, charset
    t.face = r.text();
  }
  for (int i = 0; i < count; ++i) {
    // Each control record starts on a 4-byte boundary from the template start.
    r.alignDword(base);
    Item item;
    r.dword();  // help id
    r.dword();  // extended style
    item.style = r.dword();
    item.x = r.shortValue();
    item.y = r.shortValue();
    item.cx = r.shortValue();
    item.cy = r.shortValue();
    item.id = static_cast<int>(static_cast<int32_t>(r.dword()));
    item.className = r.nameOrOrdinal();
    item.text = r.nameOrOrdinal();
    // The leading word is the byte size of the creation data, so a 0 skips nothing.
    r.skip(r.word());  // creation data
    t.items.push_back(item);
  }
  return t;
}

// Matches position as well as id, because many statics share -1. Returns the first match, or null.
const Item* findItem(const Template& t, int id, int x, int y) {
  for (const Item& item : t.items) {
    if (item.id == id && item.x == x && item.y == y) return &item;
  }
  return nullptr;
}

struct Expected {
  int id, x, y, cx, cy;
  const char* className;
  const char* text;  // null: not checked
  // Checked as a subset of the control's style, so 0 checks nothing.
  DWORD styleBits;   // all of these must be set
};

void expectItems(const Template& t, const std::vector<Expected>& expected) {
  // The counts must match exactly, but order is not checked, since each control is found by id and
  // position.
  EXPECT_EQ(t.items.size(), expected.size());
  for (const Expected& e : expected) {
    SCOPED_TRACE("control " + std::to_string(e.id) + " at " + std::to_string(e.x) + "," +
                 std::to_string(e.y));
    const Item* item = findItem(t, e.id, e.x, e.y);
    // ASSERT only returns from expectItems, so a missing control ends the checks of every later
    // entry.
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->cx, e.cx);
    EXPECT_EQ(item->cy, e.cy);
    // Compared case-insensitively, so the expected "Static" matches however the template spells
    // the class name.
    EXPECT_EQ(lstrcmpiA(item->className.c_str(), e.className), 0)
        << item->className << " is not " << e.className;
    if (e.text) {
      EXPECT_EQ(item->text, e.text);
    }
    EXPECT_EQ(item->style & e.styleBits, e.styleBits);
  }
}

// Predefined class ordinals formatted the way nameOrOrdinal shows them: button, edit, static and
// combo box.
const char kButton[] = "#128", kEdit[] = "#129", kStatic[] = "#130", kCombo[] = "#133";
const DWORD kEditStyle = ES_AUTOHSCROLL | WS_BORDER;
const DWORD kSpinStyle =
    0x0002 | 0x0004 | 0x0010 | 0x0020;  // UDS_SETBUDDYINT, ALIGNRIGHT, ARROWKEYS, AUTOBUDDY

TEST(Resources, ServerSettingsTemplatePlacesEveryControl) {
  const Template t = loadTemplate(IDD_SERVER_SETTINGS);
  EXPECT_EQ(t.caption, "PalloxTimer");
  EXPECT_EQ(t.face, "MS Shell Dlg");
  EXPECT_EQ(t.pointSize, 8);
  // Wider than the first template: the protection, login and sign-in column;
  // taller: the retry box's row above OK.
  EXPECT_EQ(t.cx, 404);
  EXPECT_EQ(t.cy, 225);
  EXPECT_TRUE(t.style & WS_CAPTION);
  expectItems(
      t,
      {
          {-1, 11, 11, 84, 8, kStatic, "メールアドレス", 0},
          {IDC_MAIL_ADDRESS, 97, 8, 130, 15, kEdit, "", kEditStyle},
          {-1, 11, 27, 84, 8, kStatic, "名前", 0},
          {IDC_USER_NAME, 97, 24, 130, 15, kEdit, "", kEditStyle},
          {-1, 11, 43, 84, 8, kStatic, "SMTPサーバー", 0},
          {IDC_SMTP_SERVER, 97, 40, 130, 15, kEdit, "", kEditStyle},
          {-1, 11, 59, 84, 8, kStatic, "SMTPポート番号", 0},
          {IDC_SMTP_PORT, 97, 56, 30, 15, kEdit, "", kEditStyle | ES_NUMBER},
          {-1, 11, 75, 84, 8, kStatic, "チェック間隔（秒）", 0},
          {IDC_CHECK_INTERVAL, 97, 72, 37, 15, kEdit, "", kEditStyle | ES_NUMBER},
          {IDC_CHECK_INTERVAL_SPIN, 151, 72, 6, 15, "msctls_updown32", nullptr, kSpinStyle},
          {-1, 11, 91, 84, 8, kStatic, "ログをとる(LEVEL)", 0},
          {IDC_LOG_LEVEL, 97, 88, 37, 15, kEdit, "", kEditStyle | ES_NUMBER},
          {IDC_LOG_LEVEL_SPIN, 154, 87, 6, 15, "msctls_updown32", nullptr, kSpinStyle},
          {IDC_POP_BEFORE_SMTP, 97, 104, 105, 10, kButton, "送信前に受信が必要", BS_AUTOCHECKBOX},
          {-1, 11, 120, 84, 8, kStatic, "POPサーバー", 0},
          {IDC_POP_SERVER, 97, 117, 130, 15, kEdit, "", kEditStyle},
          {-1, 11, 136, 84, 8, kStatic, "アカウント", 0},
          {IDC_POP_ACCOUNT, 97, 133, 130, 15, kEdit, "", kEditStyle},
          {-1, 11, 152, 84, 8, kStatic, "パスワード", 0},
          {IDC_POP_PASSWORD, 97, 149, 130, 15, kEdit, "", kEditStyle | ES_PASSWORD},
          {-1, 11, 168, 84, 8, kStatic, "POPポート番号", 0},
          {IDC_POP_PORT, 97, 165, 30, 15, kEdit, "", kEditStyle | ES_NUMBER},
          {-1, 240, 11, 50, 8, kStatic, "接続の保護", 0},
          {IDC_SMTP_SECURITY, 292, 8, 70, 60, kCombo, "", CBS_DROPDOWNLIST | WS_TABSTOP},
          {-1, 240, 27, 50, 8, kStatic, "認証方式", 0},
          {IDC_SMTP_AUTH, 292, 24, 102, 70, kCombo, "", CBS_DROPDOWNLIST | WS_TABSTOP},
          {-1, 240, 43, 50, 8, kStatic, "ユーザー名", 0},
          {IDC_SMTP_USER, 292, 40, 102, 15, kEdit, "", kEditStyle},
          {-1, 240, 59, 50, 8, kStatic, "パスワード", 0},
          {IDC_SMTP_PASSWORD, 292, 56, 102, 15, kEdit, "", kEditStyle | ES_PASSWORD},
          {-1, 240, 75, 50, 8, kStatic, "クライアントID", 0},
          {IDC_OAUTH_CLIENT_ID, 292, 72, 102, 15, kEdit, "", kEditStyle},
          {-1, 240, 91, 50, 8, kStatic, "テナント", 0},
          {IDC_OAUTH_TENANT, 292, 88, 102, 15, kEdit, "", kEditStyle},
          {-1, 240, 104, 50, 16, kStatic, "クライアントシークレット", 0},
          {IDC_OAUTH_SECRET, 292, 104, 102, 15, kEdit, "", kEditStyle | ES_PASSWORD},
          {IDC_OAUTH_SIGN_IN, 292, 122, 50, 14, kButton, "サインイン", 0},
          {IDC_OAUTH_SIGN_OUT, 344, 122, 50, 14, kButton, "サインアウト", 0},
          {IDC_OAUTH_STATUS, 240, 140, 154, 8, kStatic, "サインインしていません", 0},
          {IDC_OAUTH_ADDRESS, 240, 151, 94, 14, kEdit, "", kEditStyle | ES_READONLY},
          {IDC_OAUTH_COPY, 336, 151, 28, 14, kButton, "コピー", 0},
          {IDC_OAUTH_CANCEL, 366, 151, 34, 14, kButton, "キャンセル", 0},
          {IDC_RETRY_FAILED, 11, 186, 216, 10, kButton, "失敗した送信を再試行する",
           BS_AUTOCHECKBOX | WS_TABSTOP},
          {IDOK, 125, 202, 50, 14, kButton, "OK", BS_DEFPUSHBUTTON},
          {IDCANCEL, 179, 202, 50, 14, kButton, "キャンセル", 0},
      });
  // Each up-down comes right after its edit: UDS_AUTOBUDDY takes the previous control.
  const struct {
    int spin, edit;
  } buddies[] = {{IDC_CHECK_INTERVAL_SPIN, IDC_CHECK_INTERVAL},
                 {IDC_LOG_LEVEL_SPIN, IDC_LOG_LEVEL}};
  // Unlike expectItems, this depends on template order. It starts at 1 because the first control
  // has no predecessor, and each spin found must directly follow its edit.
  for (size_t i = 1; i < t.items.size(); ++i) {
    for (const auto& b : buddies) {
      if (t.items[i].id == b.spin) EXPECT_EQ(t.items[i - 1].id, b.edit);
    }
  }
}

TEST(Resources, VersionTemplatePlacesEveryControl) {
  const Template t = loadTemplate(IDD_VERSION);
  EXPECT_EQ(t.caption, "バージョン情報");
  EXPECT_EQ(t.face, "ＭＳ Ｐゴシック");
  EXPECT_EQ(t.pointSize, 9);
  EXPECT_EQ(t.cx, 171);
  EXPECT_EQ(t.cy, 131);
  expectItems(t, {
                     {IDCANCEL, 59, 101, 50, 14, kButton, "Close", 0},
                     {IDC_VERSION_NAME, 57, 12, 99, 9, kStatic, nullptr, 0},
                     {IDC_VERSION_ICON, 18, 13, 20, 20, "Static", nullptr, SS_ICON},
                     {IDC_VERSION_NUMBER, 139, 28, 20, 9, kStatic, "1.0", 0},
                     {-1, 110, 27, 24, 9, kStatic, "version", 0},
                     {-1, 21, 47, 38, 9, kStatic, "HomePage", 0},
                     {IDC_VERSION_LINK, 61, 47, 99, 8, kStatic, nullptr, SS_NOTIFY},
                     {-1, 21, 63, 28, 9, kStatic, "Email", 0},
                     {-1, 61, 63, 63, 8, kStatic, nullptr, 0},
                     {IDC_VERSION_COPYRIGHT, 7, 81, 157, 11, kStatic, nullptr, SS_CENTER},
                 });
}

TEST(Resources, TrayMenuIsFirstSubmenu) {
  HMENU menu = LoadMenuA(program(), "PALLOX_IDR_PMENU");
  ASSERT_NE(menu, nullptr);
  HMENU tray = GetSubMenu(menu, 0);
  ASSERT_NE(tray, nullptr);
  // Five commands plus the two separators at positions 2 and 4.
  ASSERT_EQ(GetMenuItemCount(tray), 7);
  const struct {
    int position;
    UINT id;
    const char* text;
  } commands[] = {{0, IDM_RESTORE, "元のサイズに戻す"},
                  {1, IDM_SEND_PLAN, "送信予定"},
                  {3, IDM_AUTOSTART, "Windows 起動時に実行(&W)"},
                  {5, IDM_MANUAL, "使い方(&H)"},
                  {6, IDM_EXIT, "終了"}};
  for (const auto& c : commands) {
    EXPECT_EQ(GetMenuItemID(tray, c.position), c.id);
    char text[64] = "";
    GetMenuStringA(tray, c.position, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, c.text);
  }
  for (int separator : {2, 4}) {
    EXPECT_TRUE(GetMenuState(tray, separator, MF_BYPOSITION) & MF_SEPARATOR) << separator;
  }
  // Destroying the top menu also destroys its submenus, tray included.
  DestroyMenu(menu);
}

// Every size Windows asks for between 100 % and 200 % scale, and the
// large one of Explorer's views; each loads without stretching.
TEST(Resources, IconHasEverySizeWindowsAsksFor) {
  EXPECT_NE(LoadIconA(program(), "IDI_ICON"), nullptr);
  HRSRC group = FindResourceA(program(), "IDI_ICON", MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
  ASSERT_NE(group, nullptr);
  // GRPICONDIR: reserved, type, count, then 14-byte entries led by width.
  const uint8_t* dir = static_cast<const uint8_t*>(LockResource(LoadResource(program(), group)));
  std::vector<int> stored;
  // Offset 4 is the low byte of the image count, and entries start at 6 with 14 bytes each, so
  // entry 7's width is at 104. A width byte of 0 stands for 256.
  for (int i = 0; i < dir[4]; ++i) stored.push_back(dir[6 + 14 * i] ? dir[6 + 14 * i] : 256);
  EXPECT_EQ(stored, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 256}));
  for (int size : stored) {
    // Each stored size is requested exactly, and the loaded image must come back that wide.
    HICON icon = static_cast<HICON>(LoadImageA(program(), "IDI_ICON", IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap = {};
    // A monochrome icon has no colour bitmap, so its mask is measured instead. Only the width is
    // compared, which both bitmaps share.
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, size);
    // GetIconInfo hands over new bitmaps that the caller must delete, or they leak on every pass.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

TEST(Resources, VersionDialogFromProgramTemplateShowsArguments) {
  const char copyright[] = "Copyright (C) 2026 Zendrik 開発チーム";
  HICON icon = LoadIconA(program(), "IDI_ICON");
  // The callback reads back the caption and each field, saves a picture of the dialog, then posts
  // Escape so the modal loop can end.
  ModalScript script(IDC_VERSION_LINK, [&](HWND dialog) {
    char text[128] = "";
    GetWindowTextA(dialog, text, sizeof text);
    EXPECT_STREQ(text, "バージョン情報");
    GetDlgItemTextA(dialog, IDC_VERSION_NAME, text, sizeof text);
    EXPECT_STREQ(text, "Zendrik");
    GetDlgItemTextA(dialog, IDC_VERSION_NUMBER, text, sizeof text);
    EXPECT_STREQ(text, "1.03");
    GetDlgItemTextA(dialog, IDC_VERSION_COPYRIGHT, text, sizeof text);
    EXPECT_STREQ(text, copyright);
    EXPECT_TRUE(windowshot::capture(dialog, windowshot::pathInBuild("version_dialog")));
    PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  // Closed by Escape, the call is expected to return false. The flags then show the callback ran
  // and no forced close was needed.
  EXPECT_FALSE(qorShowVersionDialog(program(), nullptr, "Zendrik", "1.03", copyright, icon));
  EXPECT_TRUE(script.ran);
  EXPECT_FALSE(script.forcedClose);
}

// The program's own manifest, read from zendrik.exe as Windows reads it.
TEST(Resources, ProgramManifestAsksForCommonControlsSixAndPerMonitorDpi) {
  const char* build = std::getenv("ZENDRIK_BUILD");
  ASSERT_NE(build, nullptr);
  // The executable's path is built from the build directory given in the environment, under the Z:
  // drive.
  std::string path = std::string("Z:") + build + "/bin/zendrik.exe";
  // Loading as a data file maps the resources without running any of the executable's code.
  HMODULE exe = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(exe, nullptr) << path;
  HRSRC found = FindResourceA(exe, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
  ASSERT_NE(found, nullptr);
  const char* data = static_cast<const char*>(LockResource(LoadResource(exe, found)));
  // The manifest is not NUL-terminated, so its size comes from SizeofResource. It is copied before
  // FreeLibrary, after which data no longer points to valid memory.
  const std::string manifest(data, SizeofResource(exe, found));
  FreeLibrary(exe);
  // These are exact substring matches, so any change to attribute order, quoting or spacing in the
  // manifest fails them.
  for (const char* part : {
           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
           "publicKeyToken=\"6595b64144ccf1df\"", ">PerMonitorV2, PerMonitor</dpiAwareness>",
           "http://schemas.microsoft.com/SMI/2016/WindowsSettings", ">true/pm</dpiAware>",
           "level=\"asInvoker\"",
           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
       }) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
}

// The process runs as the manifest asks: aware of each monitor's DPI, and
// with the buttons of the common controls 6 (BCM_GETIDEALSIZE is theirs
// alone).
TEST(Resources, TestProgramRunsWithTheManifest) {
  // These exports are looked up at run time rather than linked, and the ASSERT stops the test when
  // user32 lacks either one.
  typedef int(WINAPI * Awareness)(HANDLE);
  typedef HANDLE(WINAPI * ThreadContext)();
  HMODULE user32 = GetModuleHandleA("user32.dll");
  auto awareness = reinterpret_cast<Awareness>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
  auto threadContext = reinterpret_cast<ThreadContext>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
  ASSERT_TRUE(awareness && threadContext);
  // The thread's awareness context has to resolve to per-monitor awareness, value 2.
  EXPECT_EQ(awareness(threadContext()), 2);  // DPI_AWARENESS_PER_MONITOR_AWARE
  HWND button = CreateWindowExA(0, "BUTTON", "OK", WS_POPUP | BS_PUSHBUTTON, 0, 0, 10, 10, nullptr,
                                nullptr, program(), nullptr);
  ASSERT_NE(button, nullptr);
  SIZE ideal = {};
  EXPECT_TRUE(
      SendMessageA(button, 0x1601, 0, reinterpret_cast<LPARAM>(&ideal)));  // BCM_GETIDEALSIZE
  EXPECT_GT(ideal.cx, 0);
  DestroyWindow(button);
}

}  // namespace
