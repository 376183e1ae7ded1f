/*
 * Exercises the server settings dialog from its real resource template against a host built on a
 * real settings store, an in-memory file system, scripted message boxes and a swappable credential
 * store. SetUp fills a profile, writes a complete save file and snapshots both the profile and the
 * file bytes, so each test can tell what an OK or a cancel changed. Each test hands runDialog a
 * callback that acts on the open dialog by sending the same messages a user's actions produce,
 * then checks the profile, the save-file bytes, log lines, timer periods, shown boxes and stored
 * credentials. Tests that loop over cases call TearDown then SetUp so every case starts from that
 * same snapshot. Two tests use the Windows Credential Manager itself and clean up the targets they
 * touch.
 */
#include "ui/ServerSettingsDialog.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <wincred.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ActivityLog.h"
#include "platform/OpenedFile.h"
#include "platform/SystemClock.h"
#include "res/resource.h"
#include "settings/MailSetting.h"
#include "settings/Profile.h"
#include "settings/SettingsStore.h"
#include "testing/MemoryCredentialStore.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedMessageBoxes.h"
#include "ui/SettingsDialogHost.h"
#include "ui/Win32DialogRunner.h"
#include "win32/Win32CredentialStore.h"
#include "../../../util/tests/win/ModalScript.h"
#include "../../../util/tests/win/WindowShot.h"
#include "QorWindow.h"

namespace {

// Key of the save file in the in-memory file system; the store writes under it and storedHeader
// reads it back, so both must use the same name.
const char kSaveFile[] = "zendrik.dat";

// The main window's side, over a real store on an in-memory save file.
class TestHost : public SettingsDialogHost {
 public:
  // The store is pointed at the in-memory save file before any test saves, so every write lands in
  // files.files[kSaveFile].
  explicit TestHost(HWND owner) : owner(owner) { store.setSaveFilePath(kSaveFile); }

  Profile& profile() override { return store.profile(); }
  // Counts each call so tests can tell "OK saved nothing" from "OK saved once", then passes the
  // store's result through unchanged.
  int saveProfile() override {
    ++saves;
    return store.saveProfile();
  }
  void logMessage(int level, const char* text) override { logged.emplace_back(level, text); }
  // Records the period the main window would arm, in milliseconds: an interval of 120 seconds
  // records 120000.
  void armTimer() override { timerPeriods.push_back(store.profile().checkInterval * 1000); }
  MessageBoxes& messageBoxes() override { return boxes; }
  HWND dialogOwner() override { return owner; }
  CredentialStore& credentials() override { return *credentialStore; }
  void dropCachedSignIns() override {}

  // The header as the save file now holds it.
  Profile storedHeader() const {
    // Reads the leading bytes of the save file as a Profile and unscrambles them, so comparisons
    // are made against the plain header. files.at throws if no save file has been written yet.
    Profile header;
    const std::vector<uint8_t>& bytes = files.files.at(kSaveFile);
    std::memcpy(&header, bytes.data(), sizeof header);
    header.unscrambleInPlace();
    return header;
  }

  HWND owner;
  MemoryFileSystem files;
  ScriptedMessageBoxes boxes;
  SystemClock clock;
  ActivityLog log{clock};
  SettingsStore store{files, boxes, log};
  MemoryCredentialStore memoryCredentials;
  // Points at the in-memory store by default; the Credential Manager tests repoint it at a
  // Win32CredentialStore that lives for the rest of the test.
  CredentialStore* credentialStore = &memoryCredentials;
  int saves = 0;
  std::vector<std::pair<int, std::string>> logged;
  std::vector<int> timerPeriods;
};

// The buffer starts empty so a failed read yields "", and text longer than 255 bytes comes back
// cut.
std::string itemText(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

void setText(HWND dialog, int id, const char* text) { SetDlgItemTextA(dialog, id, text); }

// Chooses an item of the protection list as the user would.
void choose(HWND dialog, int item) {
  // CB_SETCURSEL does not itself notify the dialog, so the selection-change command is sent by
  // hand, as the combo box would send it after a user's choice.
  HWND list = GetDlgItem(dialog, IDC_SMTP_SECURITY);
  SendMessageA(list, CB_SETCURSEL, item, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SMTP_SECURITY, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list));
}

// Chooses an item of the 認証方式 list as the user would: 0 なし,
// 1 パスワード, 2 Microsoft, 3 Google.
void chooseAuth(HWND dialog, int item) {
  // Same as choose, for the sign-in method list; without the explicit CBN_SELCHANGE the dialog
  // would not re-enable or disable the user and password edits.
  HWND list = GetDlgItem(dialog, IDC_SMTP_AUTH);
  SendMessageA(list, CB_SETCURSEL, item, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SMTP_AUTH, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list));
}

bool enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// Sends the click command straight to the dialog procedure, so it reaches the dialog even when the
// button itself is disabled.
void press(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Compares raw bytes, padding included, which is also how the header is written to the file.
bool sameBytes(const Profile& a, const Profile& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ServerSettingsDialogTest : public ::testing::Test {
 protected:
  // The owner window is never shown; it only gives the dialog and the message boxes an owner
  // handle to check against.
  void SetUp() override {
    owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    // Raw ownership: TearDown deletes the host, and the looping tests rely on TearDown followed by
    // SetUp to rebuild it.
    host = new TestHost(owner);
    Profile& p = host->profile();
    // Defaults first, so every field not set below holds its default value rather than garbage.
    p.applyDefaults();
    std::strcpy(p.mailAddress, "taro@example.jp");
    std::strcpy(p.userName, "山田太郎");
    std::strcpy(p.smtpServer, "smtp.example.jp");
    p.smtpPort = 587;
    p.checkInterval = 120;
    p.logLevel = 6;
    std::strcpy(p.popServer, "pop.example.jp");
    std::strcpy(p.popAccount, "taro");
    std::strcpy(p.popPassword, "secret");
    p.popPort = 995;
    // A nonzero last-check time, so tests can show that an OK keeps it and can tell a header that
    // holds it from one that does not.
    p.lastCheck = {2026, 12, 6, 12, 14, 30, 0, 0};
    // An existing save file as the last save left it: the header, then the
    // twenty records that the snapshot holds.
    host->store.fillDefaultSlots();
    auto first = std::make_unique<MailSetting>();
    std::strcpy(first->name, "朝の連絡");
    host->store.setSlot(0, std::move(first));
    // saveAll writes the header and the records; its result must be 0 or the later byte
    // comparisons would be meaningless.
    ASSERT_EQ(host->store.saveAll(), 0);
    // Snapshots taken after the save: expectNothingStored compares against these, and tests that
    // change the profile first must refresh before.
    fileBefore = host->files.files[kSaveFile];
    before = p;
  }
  void TearDown() override {
    delete host;
    DestroyWindow(owner);
  }

  // Runs the real dialog from the program's template; step drives it.
  INT_PTR runDialog(std::function<void(HWND)> step) {
    // The script runs the step on the open dialog; ran and forcedClose then show whether the step
    // ran at all and whether the dialog closed by its own handling.
    ModalScript script(IDC_POP_PASSWORD, std::move(step));
    Win32DialogRunner runner;
    // Passes the fixture's host explicitly; the last test instead lets the dialog find its host
    // through the owner window.
    const INT_PTR result =
        ServerSettingsDialog::run(runner, GetModuleHandleA(nullptr), owner, *host);
    EXPECT_TRUE(script.ran);
    EXPECT_FALSE(script.forcedClose) << "the dialog did not end by itself";
    return result;
  }

  // The full check that nothing leaked out: profile bytes, file bytes, save count, armed timers
  // and log lines all match the SetUp state.
  void expectNothingStored() {
    EXPECT_TRUE(sameBytes(host->profile(), before));
    EXPECT_EQ(host->files.files[kSaveFile], fileBefore);
    EXPECT_EQ(host->saves, 0);
    EXPECT_TRUE(host->timerPeriods.empty());
    EXPECT_TRUE(host->logged.empty());
  }

  HWND owner = nullptr;
  TestHost* host = nullptr;
  Profile before;
  std::vector<uint8_t> fileBefore;
};

TEST_F(ServerSettingsDialogTest, OpensWithProfileValuesLimitsAndPopSwitchedOff) {
  // before is refreshed after this change so expectNothingStored checks against the stored value
  // 1, not the SetUp value.
  host->profile().popBeforeSmtp = 1;  // stored on, still shown off
  before = host->profile();
  const INT_PTR result = runDialog([&](HWND dialog) {
    char caption[64] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Zendrik ver.1.03");

    struct Edit {
      int id;
      int limit;
      const char* text;
      bool enabled;
    };
    // With pop-before-SMTP shown unticked, the four POP edits start disabled although they still
    // show the stored values.
    const Edit edits[] = {
        {IDC_MAIL_ADDRESS, 127, "taro@example.jp", true},
        {IDC_USER_NAME, 127, "山田太郎", true},
        {IDC_SMTP_SERVER, 127, "smtp.example.jp", true},
        {IDC_SMTP_PORT, 5, "587", true},
        {IDC_CHECK_INTERVAL, 3, "120", true},
        {IDC_LOG_LEVEL, 1, "6", true},
        {IDC_POP_SERVER, 127, "pop.example.jp", false},
        {IDC_POP_ACCOUNT, 127, "taro", false},
        {IDC_POP_PASSWORD, 127, "secret", false},
        {IDC_POP_PORT, 5, "995", false},
    };
    for (const Edit& e : edits) {
      HWND edit = GetDlgItem(dialog, e.id);
      ASSERT_NE(edit, nullptr) << e.id;
      char className[16] = "";
      GetClassNameA(edit, className, sizeof className);
      EXPECT_STREQ(className, "Edit") << e.id;
      EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), e.limit) << e.id;
      EXPECT_EQ(itemText(dialog, e.id), e.text) << e.id;
      EXPECT_EQ(IsWindowEnabled(edit) != FALSE, e.enabled) << e.id;
    }

    struct Spin {
      int id, buddy, low, high, position;
    };
    // Interval spin runs 20 to 999 and log-level spin 0 to 9, each starting at the profile value
    // and bound to its edit as buddy.
    for (const Spin& s : {Spin{IDC_CHECK_INTERVAL_SPIN, IDC_CHECK_INTERVAL, 20, 999, 120},
                          Spin{IDC_LOG_LEVEL_SPIN, IDC_LOG_LEVEL, 0, 9, 6}}) {
      HWND spin = GetDlgItem(dialog, s.id);
      ASSERT_NE(spin, nullptr) << s.id;
      EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)),
                GetDlgItem(dialog, s.buddy));
      int low = -1, high = -1;
      SendMessageA(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                   reinterpret_cast<LPARAM>(&high));
      EXPECT_EQ(low, s.low);
      EXPECT_EQ(high, s.high);
      EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), s.position);
    }

    HWND box = GetDlgItem(dialog, IDC_POP_BEFORE_SMTP);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_POP_BEFORE_SMTP), BST_UNCHECKED);
    EXPECT_FALSE(IsWindowEnabled(box));
    // The box's command keeps the POP fields in line with it.
    press(dialog, IDC_POP_BEFORE_SMTP);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_POP_SERVER)));
    EXPECT_NE(GetDlgItem(dialog, IDOK), nullptr);
    EXPECT_NE(GetDlgItem(dialog, IDCANCEL), nullptr);

    // Writes a screenshot into the build tree; the test only requires that the capture succeeds.
    EXPECT_TRUE(windowshot::capture(dialog, windowshot::pathInBuild("server_settings_dialog")));
    press(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  expectNothingStored();
}

TEST_F(ServerSettingsDialogTest, RequiredFieldsAreCheckedAddressFirstAndDialogStays) {
  const INT_PTR result = runDialog([&](HWND dialog) {
    // Both required fields are emptied so the test can show that only the address is reported on
    // the first OK.
    setText(dialog, IDC_MAIL_ADDRESS, "");
    setText(dialog, IDC_SMTP_SERVER, "");
    press(dialog, IDOK);
    // Each failed OK shows exactly one box and leaves the dialog open; the second OK then reports
    // the server because the address is now filled.
    ASSERT_EQ(host->boxes.shown.size(), 1u);
    EXPECT_EQ(host->boxes.shown[0].text, "メールアドレスを入力してください");
    EXPECT_TRUE(IsWindowVisible(dialog));

    setText(dialog, IDC_MAIL_ADDRESS, "hanako@example.jp");
    press(dialog, IDOK);
    ASSERT_EQ(host->boxes.shown.size(), 2u);
    EXPECT_EQ(host->boxes.shown[1].text, "SMTP サーバー名を入力してください");
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(itemText(dialog, IDC_MAIL_ADDRESS), "hanako@example.jp");
    EXPECT_TRUE(host->timerPeriods.empty());
    EXPECT_EQ(host->saves, 0);

    setText(dialog, IDC_SMTP_SERVER, "mail.example.jp");
    press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  for (const ScriptedMessageBoxes::Shown& box : host->boxes.shown) {
    EXPECT_EQ(box.caption, "Zendrik");
    EXPECT_EQ(box.owner, owner);
    // Every validation box is an OK box with the hand icon, captioned with the program name and
    // owned by the main window.
    EXPECT_EQ(box.type, MessageBoxes::Ok | MessageBoxes::IconHand);
  }
  EXPECT_STREQ(host->profile().mailAddress, "hanako@example.jp");
  EXPECT_STREQ(host->profile().smtpServer, "mail.example.jp");
}

TEST_F(ServerSettingsDialogTest, NumbersTakeDefaultsWhenEmptyAndIntervalIsAtLeastTwenty) {
  struct Case {
    const char* port;
    const char* interval;
    const char* level;
    int expectPort, expectInterval, expectLevel;
  };
  // Empty fields fall back to port 25, interval 50 and level 0; intervals below twenty become 20,
  // so "5" and "0" both store 20, while 999 and 65535 pass unchanged.
  const Case cases[] = {
      {"", "", "", 25, 50, 0},         {"25", "5", "9", 25, 20, 9},
      {"2525", "0", "1", 2525, 20, 1}, {"65535", "999", "0", 65535, 999, 0},
      {"110", "20", "3", 110, 20, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("port '") + c.port + "' interval '" + c.interval + "'");
    // Rebuilds the fixture so each case starts from the SetUp save file and an untouched profile.
    TearDown();
    SetUp();
    const INT_PTR result = runDialog([&](HWND dialog) {
      setText(dialog, IDC_SMTP_PORT, c.port);
      setText(dialog, IDC_CHECK_INTERVAL, c.interval);
      setText(dialog, IDC_LOG_LEVEL, c.level);
      press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    const Profile& p = host->profile();
    EXPECT_EQ(p.smtpPort, c.expectPort);
    EXPECT_EQ(p.checkInterval, c.expectInterval);
    EXPECT_EQ(p.logLevel, c.expectLevel);
    // An OK also stamps the version and the record count into the header, whatever the file held
    // before.
    EXPECT_EQ(p.version, 0x00100000);
    EXPECT_EQ(p.settingCount, 20);
    // lastCheck is not an input of the dialog, so an OK must carry over the time the profile
    // already held.
    EXPECT_EQ(std::memcmp(&p.lastCheck, &before.lastCheck, sizeof p.lastCheck), 0);
    EXPECT_TRUE(sameBytes(host->storedHeader(), p));
    // Only the header is rewritten; the records behind it stay.
    EXPECT_TRUE(std::equal(fileBefore.begin() + Profile::RecordSize, fileBefore.end(),
                           host->files.files[kSaveFile].begin() + Profile::RecordSize));
    // Exactly one log line per OK, and at level 6 in every case, whatever log level was entered.
    EXPECT_EQ(host->logged, (std::vector<std::pair<int, std::string>>{{6, "write profile"}}));
    EXPECT_EQ(host->timerPeriods, std::vector<int>{c.expectInterval * 1000});
  }
}

TEST_F(ServerSettingsDialogTest, PopFieldsStayDisabledButKeepValuesCutToTheirFields) {
  // Twenty-five characters, to be cut by the stored field rather than by the edit.
  const char account25[] = "abcdefghijklmnopqrstuvwxy";
  const INT_PTR result = runDialog([&](HWND dialog) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_POP_ACCOUNT)));
    setText(dialog, IDC_POP_ACCOUNT, account25);
    setText(dialog, IDC_POP_PASSWORD, "0123456789abcdefghijklmnop");
    press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  const Profile& p = host->profile();
  // The edit accepted all 25 characters, but the profile keeps only the first 19 bytes, and the
  // saved header holds the same cut value.
  EXPECT_EQ(std::string(p.popAccount), std::string(account25, 19));
  EXPECT_EQ(std::string(p.popPassword), "0123456789abcdefghi");
  EXPECT_STREQ(p.popServer, "pop.example.jp");
  EXPECT_EQ(p.popPort, 995);
  EXPECT_EQ(p.popBeforeSmtp, 0);
  EXPECT_EQ(host->storedHeader().popAccount, std::string(account25, 19));
  // No log line may contain any part of the typed POP password.
  for (const auto& line : host->logged) EXPECT_EQ(line.second.find("0123"), std::string::npos);
}

// The edits count characters; the profile keeps bytes. Japanese pasted past
// a limit is taken back to the whole characters that fit.
TEST_F(ServerSettingsDialogTest, JapanesePastedPastALimitIsTakenBackToItsBytes) {
  const INT_PTR result = runDialog([&](HWND dialog) {
    HWND name = GetDlgItem(dialog, IDC_USER_NAME);
    // Replaces the whole text through the wide API, as a paste would, so the characters arrive as
    // text rather than bytes.
    SendMessageW(name, EM_SETSEL, 0, -1);
    SendMessageW(name, EM_REPLACESEL, TRUE,
                 reinterpret_cast<LPARAM>(std::wstring(100, L'あ').c_str()));
    // One hundred characters arrive but only 63 remain: each takes two bytes, and 63 × 2 = 126 is
    // the most whole characters within the 127-byte limit.
    EXPECT_EQ(GetWindowTextLengthW(name), 63);
    press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  std::string expected;
  for (int i = 0; i < 63; ++i) expected += "あ";
  EXPECT_EQ(std::string(host->profile().userName), expected);
}

// A name with 𠮷 is kept as 〓, as in the form, and said once at OK.
TEST_F(ServerSettingsDialogTest, CharactersOutsideShiftJisAreKeptAsGetaAndTold) {
  const INT_PTR result = runDialog([&](HWND dialog) {
    // The first character has no Shift_JIS form, so it cannot be stored as typed.
    SetDlgItemTextW(dialog, IDC_USER_NAME, L"𠮷田太郎");
    press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  // The character becomes the replacement mark in the stored name and one box tells the user so;
  // the OK still succeeds.
  EXPECT_STREQ(host->profile().userName, "〓田太郎");
  ASSERT_EQ(host->boxes.shown.size(), 1u);
  EXPECT_EQ(host->boxes.shown[0].text, "送信できない文字が含まれています（〓として送られます）");
}

TEST_F(ServerSettingsDialogTest, OkWithoutChangesStillReArmsTimer) {
  struct Case {
    bool schedulerHasRun;  // a lastCheck that the entered record lacks
    bool expectWrite;
  };
  // An unchanged OK writes only when the header would differ: a nonzero lastCheck is absent from
  // the record the dialog builds, so that case writes once, while a zero lastCheck matches and
  // nothing is written.
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.schedulerHasRun ? "after a scheduler run" : "before any run");
    TearDown();
    SetUp();
    // What a previous OK left: the dialog's version and record count.
    Profile& p = host->profile();
    // These values match what an OK sets, so the only remaining difference between the two cases
    // is lastCheck.
    p.version = 0x00100000;
    p.settingCount = 20;
    if (!c.schedulerHasRun) p.lastCheck = {};
    before = p;
    EXPECT_EQ(runDialog([](HWND dialog) { press(dialog, IDOK); }), IDOK);
    EXPECT_TRUE(sameBytes(host->profile(), before));
    EXPECT_EQ(host->saves, c.expectWrite ? 1 : 0);
    EXPECT_EQ(host->logged.size(), c.expectWrite ? 1u : 0u);
    EXPECT_EQ(host->files.files[kSaveFile] != fileBefore, c.expectWrite);
    // The timer is re-armed in both cases, with 120 seconds becoming 120000 milliseconds, even
    // when nothing was saved.
    EXPECT_EQ(host->timerPeriods, std::vector<int>{120000});
  }
}

// A file of before holds 0 and must keep it through an OK that leaves the box
// alone: the new record's defaults have it on.
TEST_F(ServerSettingsDialogTest, RetryBoxShowsTheStoredChoiceAndOkStoresItsState) {
  struct Case {
    int32_t stored;
    bool click;
    bool shownTicked;
    int32_t expectStored;
  };
  // Nonzero shows ticked and zero unticked; a click flips the shown state, and OK stores the shown
  // state as 0 or 1, so a stored 7 comes back as 1.
  const Case cases[] = {
      {0, false, false, 0}, {1, false, true, 1}, {0, true, false, 1},
      {1, true, true, 0},   {7, false, true, 1},  // any nonzero of a hand-made file is on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stored " + std::to_string(c.stored) + (c.click ? ", clicked" : ""));
    TearDown();
    SetUp();
    host->profile().retryFailed = c.stored;
    // Writes the stored value into the file first, so the dialog opens on exactly this header.
    ASSERT_EQ(host->store.saveProfile(), 0);
    const INT_PTR result = runDialog([&](HWND dialog) {
      EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_RETRY_FAILED) == BST_CHECKED, c.shownTicked);
      EXPECT_TRUE(enabled(dialog, IDC_RETRY_FAILED));
      // BM_CLICK goes through the button itself, toggling the check as a real click would.
      if (c.click) SendDlgItemMessageA(dialog, IDC_RETRY_FAILED, BM_CLICK, 0, 0);
      EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_RETRY_FAILED) == BST_CHECKED,
                c.shownTicked != c.click);
      press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(host->profile().retryFailed, c.expectStored);
    const Profile header = host->storedHeader();
    int32_t atOffset = -1;
    // Reads the four bytes at a fixed offset of the unscrambled header, pinning where the value
    // sits in the file independently of the struct member name.
    std::memcpy(&atOffset, reinterpret_cast<const uint8_t*>(&header) + 948, sizeof atOffset);
    EXPECT_EQ(atOffset, c.expectStored);
  }
}

TEST_F(ServerSettingsDialogTest, CancelEscAndCloseBoxStoreNothing) {
  struct Way {
    const char* name;
    // A plain function pointer; the captureless lambdas below convert to it.
    void (*close)(HWND dialog);
  };
  const Way ways[] = {
      {"Cancel", [](HWND dialog) { press(dialog, IDCANCEL); }},
      {"Esc", [](HWND dialog) { PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"close box", [](HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    TearDown();
    SetUp();
    const INT_PTR result = runDialog([&](HWND dialog) {
      // Several edits and a checkbox click are made first, so cancelling must discard them all and
      // show no validation box for the emptied address.
      setText(dialog, IDC_MAIL_ADDRESS, "");
      setText(dialog, IDC_SMTP_SERVER, "other.example.jp");
      setText(dialog, IDC_CHECK_INTERVAL, "30");
      SendDlgItemMessageA(dialog, IDC_RETRY_FAILED, BM_CLICK, 0, 0);
      way.close(dialog);
    });
    EXPECT_EQ(result, IDCANCEL);
    expectNothingStored();
    EXPECT_TRUE(host->boxes.shown.empty());
  }
}

TEST_F(ServerSettingsDialogTest, FailedSaveShowsItsMessageAndDialogStillEnds) {
  // Makes the save file fail to open for writing, so the store's save reports an error.
  host->files.failOpenForWrite = true;
  const INT_PTR result = runDialog([](HWND dialog) {
    setText(dialog, IDC_CHECK_INTERVAL, "300");
    press(dialog, IDOK);
  });
  // Even with the save failing the dialog ends with IDOK, the profile in memory keeps the new
  // interval, and the timer uses it: 300 seconds gives 300000.
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(host->saves, 1);
  ASSERT_EQ(host->boxes.shown.size(), 1u);
  EXPECT_EQ(host->boxes.shown[0].text, "ファイルオープン中にエラーが発生しました");
  EXPECT_EQ(host->profile().checkInterval, 300);
  EXPECT_EQ(host->timerPeriods, std::vector<int>{300000});
}

TEST_F(ServerSettingsDialogTest, CommandsBeforeHostIsFoundDoNothing) {
  // Modeless and without a host: the owner is no main window.
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&classes);
  // Created modeless with a zero parameter and a plain static window as owner, so the dialog
  // procedure has no host to use.
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr),
                                   MAKEINTRESOURCEA(ServerSettingsDialog::templateId), owner,
                                   ServerSettingsDialog::dialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  char caption[64] = "";
  GetWindowTextA(dialog, caption, sizeof caption);
  EXPECT_STREQ(caption, "PalloxTimer");  // the template's, not filled in
  // A wParam of IDOK has a zero high word, the same as a button click; with no host both commands
  // are handled and ignored.
  EXPECT_EQ(ServerSettingsDialog::dialogProc(dialog, WM_COMMAND, IDOK, 0), TRUE);
  EXPECT_EQ(ServerSettingsDialog::dialogProc(dialog, WM_COMMAND, IDC_POP_BEFORE_SMTP, 0), TRUE);
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_TRUE(host->boxes.shown.empty());
  DestroyWindow(dialog);
  expectNothingStored();
}

// Program prefix, then the SMTP user, an @ and the SMTP server: user taro on the fixture's server
// gives this string.
const char kTarget[] = "Zendrik:SMTP:taro@smtp.example.jp";

TEST_F(ServerSettingsDialogTest, LoginFieldsAreEnabledExactlyWhenTheBoxIsTicked) {
  struct Case {
    int32_t security, auth;
    const char* user;
    int shownChoice;
  };
  // A stored security of 7 shows as the first item and sign-in method 3 as unticked, so
  // out-of-range values from a file open as none.
  const Case cases[] = {
      {0, 0, "", 0},     {1, 1, "taro", 1}, {2, 1, "taro@example.jp", 2},
      {2, 0, "kept", 2}, {7, 3, "odd", 0},  // values from a hand-made file show as none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    TearDown();
    SetUp();
    Profile& p = host->profile();
    p.smtpSecurity = c.security;
    p.smtpAuth = c.auth;
    std::strcpy(p.smtpUser, c.user);
    // Seeds a stored password under the target built for this case's user and server, so the test
    // can show it never reaches the password edit.
    host->memoryCredentials
        .credentials[std::string("Zendrik:SMTP:") + c.user + "@smtp.example.jp"] = {
        c.user, "stored-secret"};
    const INT_PTR result = runDialog([&](HWND dialog) {
      HWND list = GetDlgItem(dialog, IDC_SMTP_SECURITY);
      ASSERT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 3);
      const char* names[] = {"なし", "STARTTLS", "SSL/TLS"};
      for (int i = 0; i < 3; ++i) {
        char item[32] = "";
        SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
        EXPECT_STREQ(item, names[i]);
      }
      EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), c.shownChoice);
      // Only sign-in method 1 counts as ticked here; the user and password edits are enabled
      // exactly then.
      const bool ticked = c.auth == 1;
      EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_SMTP_AUTH, CB_GETCURSEL, 0, 0), ticked ? 1 : 0);
      EXPECT_EQ(itemText(dialog, IDC_SMTP_USER), c.user);
      // Nothing of the stored password shows.
      EXPECT_EQ(itemText(dialog, IDC_SMTP_PASSWORD), "");
      HWND password = GetDlgItem(dialog, IDC_SMTP_PASSWORD);
      EXPECT_TRUE(GetWindowLongA(password, GWL_STYLE) & ES_PASSWORD);
      for (int id : {IDC_SMTP_USER, IDC_SMTP_PASSWORD}) {
        EXPECT_EQ(SendDlgItemMessageA(dialog, id, EM_GETLIMITTEXT, 0, 0), 127) << id;
        EXPECT_EQ(enabled(dialog, id), ticked) << id;
      }
      EXPECT_TRUE(enabled(dialog, IDC_SMTP_SECURITY));
      EXPECT_TRUE(enabled(dialog, IDC_SMTP_AUTH));
      // Switching the method away and back shows that enabling follows each change, not just the
      // initial state.
      chooseAuth(dialog, ticked ? 0 : 1);
      for (int id : {IDC_SMTP_USER, IDC_SMTP_PASSWORD})
        EXPECT_EQ(enabled(dialog, id), !ticked) << id;
      chooseAuth(dialog, ticked ? 1 : 0);
      for (int id : {IDC_SMTP_USER, IDC_SMTP_PASSWORD})
        EXPECT_EQ(enabled(dialog, id), ticked) << id;
      press(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Cancelling never writes to the credential store.
    EXPECT_EQ(host->memoryCredentials.writes, 0);
  }
}

TEST_F(ServerSettingsDialogTest, ChoosingAProtectionPutsItsUsualPortInPlaceOfAnother) {
  struct Case {
    const char* port;
    int choice;
    const char* expectPort;
  };
  // A port is replaced only when it is the usual port of another protection (25, 587 or 465);
  // 2525, 26, 1025 and an empty field are kept, and 587 under STARTTLS stays 587.
  const Case cases[] = {
      {"25", 1, "587"},  {"25", 2, "465"}, {"587", 2, "465"},   {"587", 0, "25"},
      {"465", 1, "587"}, {"465", 0, "25"}, {"587", 1, "587"},   {"2525", 1, "2525"},
      {"", 2, ""},       {"26", 2, "26"},  {"1025", 1, "1025"},
  };
  const INT_PTR result = runDialog([&](HWND dialog) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.port) + " -> " + std::to_string(c.choice));
      setText(dialog, IDC_SMTP_PORT, c.port);
      choose(dialog, c.choice);
      EXPECT_EQ(itemText(dialog, IDC_SMTP_PORT), c.expectPort);
    }
    // Choosing the item already selected still swaps a usual port, so 25 under SSL/TLS becomes 465
    // and that is what OK stores.
    choose(dialog, 2);
    setText(dialog, IDC_SMTP_PORT, "25");
    choose(dialog, 2);
    press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(host->profile().smtpPort, 465);
  EXPECT_EQ(host->profile().smtpSecurity, 2);
  EXPECT_EQ(host->storedHeader().smtpSecurity, 2);
}

TEST_F(ServerSettingsDialogTest, LoginWithoutProtectionAsksAndNoReturnsToTheDialog) {
  // Scripted answers are consumed in order: the first question gets No, the second Yes.
  host->boxes.answer(MessageBoxes::IdNo);
  host->boxes.answer(MessageBoxes::IdYes);
  const INT_PTR result = runDialog([&](HWND dialog) {
    choose(dialog, 0);
    chooseAuth(dialog, 1);
    setText(dialog, IDC_SMTP_USER, "taro");
    setText(dialog, IDC_SMTP_PASSWORD, "p4ss-w0rd");
    // Sign-in with no protection triggers the question, and No keeps the dialog open with nothing
    // stored anywhere.
    press(dialog, IDOK);
    ASSERT_EQ(host->boxes.shown.size(), 1u);
    EXPECT_EQ(host->boxes.shown[0].text,
              "パスワードが暗号化されずに送信されます。よろしいですか？");
    EXPECT_EQ(host->boxes.shown[0].type, MessageBoxes::YesNo | MessageBoxes::IconQuestion);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_TRUE(host->memoryCredentials.credentials.empty());
    EXPECT_TRUE(sameBytes(host->profile(), before));
    EXPECT_TRUE(host->timerPeriods.empty());
    // The second OK asks again; this time Yes lets it finish, storing the credential and the
    // header.
    press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(host->boxes.shown.size(), 2u);
  EXPECT_EQ(host->boxes.shown[1].text, host->boxes.shown[0].text);
  for (const auto& box : host->boxes.shown) {
    EXPECT_EQ(box.caption, "Zendrik");
    EXPECT_EQ(box.owner, owner);
  }
  // The password goes only to the credential store, under the target for user and server, while
  // the header keeps the user name and the settings.
  ASSERT_EQ(host->memoryCredentials.credentials.count(kTarget), 1u);
  EXPECT_EQ(host->memoryCredentials.credentials[kTarget].user, "taro");
  EXPECT_EQ(host->memoryCredentials.credentials[kTarget].secret, "p4ss-w0rd");
  const Profile stored = host->storedHeader();
  EXPECT_EQ(stored.smtpSecurity, 0);
  EXPECT_EQ(stored.smtpAuth, 1);
  EXPECT_STREQ(stored.smtpUser, "taro");
  // The password is in no byte of the save file, scrambled or not, nor in the log.
  std::vector<uint8_t> file = host->files.files[kSaveFile];
  const std::string secret = "p4ss-w0rd";
  // Searches the raw file bytes, where the header is scrambled, and then the unscrambled header,
  // so the password cannot be in either form.
  EXPECT_EQ(std::search(file.begin(), file.end(), secret.begin(), secret.end()), file.end());
  Profile plain = stored;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&plain);
  EXPECT_EQ(std::search(bytes, bytes + sizeof plain, secret.begin(), secret.end()),
            bytes + sizeof plain);
  for (const auto& line : host->logged) EXPECT_EQ(line.second.find(secret), std::string::npos);
}

TEST_F(ServerSettingsDialogTest, ProtectedLoginIsNotQuestioned) {
  for (int security : {1, 2}) {
    SCOPED_TRACE(security);
    TearDown();
    SetUp();
    const INT_PTR result = runDialog([&](HWND dialog) {
      choose(dialog, security);
      chooseAuth(dialog, 1);
      setText(dialog, IDC_SMTP_USER, "taro");
      setText(dialog, IDC_SMTP_PASSWORD, "p4ss-w0rd");
      press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(host->boxes.shown.empty());
    EXPECT_EQ(host->memoryCredentials.credentials[kTarget].secret, "p4ss-w0rd");
    EXPECT_EQ(host->profile().smtpSecurity, security);
    EXPECT_EQ(host->profile().smtpAuth, 1);
  }
}

TEST_F(ServerSettingsDialogTest, LoginWithoutNameOrAnyPasswordSaysSoAndStays) {
  const INT_PTR result = runDialog([&](HWND dialog) {
    choose(dialog, 1);
    chooseAuth(dialog, 1);
    press(dialog, IDOK);
    ASSERT_EQ(host->boxes.shown.size(), 1u);
    EXPECT_EQ(host->boxes.shown[0].text, "ユーザー名を入力してください");

    setText(dialog, IDC_SMTP_USER, "taro");
    // A password stored for another login does not count.
    host->memoryCredentials.credentials["Zendrik:SMTP:jiro@smtp.example.jp"] = {"jiro", "x"};
    press(dialog, IDOK);
    ASSERT_EQ(host->boxes.shown.size(), 2u);
    EXPECT_EQ(host->boxes.shown[1].text, "パスワードを入力してください");
    EXPECT_EQ(host->boxes.shown[1].type, MessageBoxes::Ok | MessageBoxes::IconHand);

    // Without protection the missing password is still said first, and no question comes.
    choose(dialog, 0);
    press(dialog, IDOK);
    ASSERT_EQ(host->boxes.shown.size(), 3u);
    EXPECT_EQ(host->boxes.shown[2].text, "パスワードを入力してください");
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_TRUE(sameBytes(host->profile(), before));
    EXPECT_EQ(host->saves, 0);
    EXPECT_TRUE(host->timerPeriods.empty());
    EXPECT_EQ(host->memoryCredentials.writes, 0);
    press(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  expectNothingStored();
}

TEST_F(ServerSettingsDialogTest, EmptyPasswordKeepsTheStoredOneAndATypedOneReplacesIt) {
  Profile& p = host->profile();
  p.smtpSecurity = 1;
  p.smtpAuth = 1;
  std::strcpy(p.smtpUser, "taro");
  host->memoryCredentials.credentials[kTarget] = {"taro", "old-secret"};
  before = p;
  // The stored password matches the user and server, so an empty password field is accepted and
  // keeps it without a credential write.
  EXPECT_EQ(runDialog([](HWND dialog) {
              setText(dialog, IDC_CHECK_INTERVAL, "60");
              press(dialog, IDOK);
            }),
            IDOK);
  EXPECT_EQ(host->memoryCredentials.writes, 0);
  EXPECT_EQ(host->memoryCredentials.credentials[kTarget].secret, "old-secret");
  EXPECT_EQ(host->profile().checkInterval, 60);
  EXPECT_TRUE(host->boxes.shown.empty());

  // A typed password overwrites the same target, leaving one credential and one write in total.
  EXPECT_EQ(runDialog([](HWND dialog) {
              setText(dialog, IDC_SMTP_PASSWORD, "new-secret");
              press(dialog, IDOK);
            }),
            IDOK);
  EXPECT_EQ(host->memoryCredentials.writes, 1);
  EXPECT_EQ(host->memoryCredentials.credentials[kTarget].secret, "new-secret");
  EXPECT_EQ(host->memoryCredentials.credentials.size(), 1u);
}

TEST_F(ServerSettingsDialogTest, FailedCredentialWriteShowsTheSystemReasonAndStoresNothing) {
  const unsigned long kNoLogonSession = 1312;  // ERROR_NO_SUCH_LOGON_SESSION
  // Every credential write now fails with this code until it is reset.
  host->memoryCredentials.failWrites = kNoLogonSession;
  char reason[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 kNoLogonSession, 0, reason, sizeof reason, nullptr);
  std::string expectedReason = reason;
  // The system text ends in a line break; trimming trailing CR, LF and spaces gives the reason as
  // the dialog shows it before the code in parentheses.
  while (!expectedReason.empty() && std::strchr("\r\n ", expectedReason.back()))
    expectedReason.pop_back();
  ASSERT_FALSE(expectedReason.empty());
  const INT_PTR result = runDialog([&](HWND dialog) {
    choose(dialog, 2);
    chooseAuth(dialog, 1);
    setText(dialog, IDC_SMTP_USER, "taro");
    setText(dialog, IDC_SMTP_PASSWORD, "p4ss-w0rd");
    setText(dialog, IDC_CHECK_INTERVAL, "300");
    press(dialog, IDOK);
    ASSERT_EQ(host->boxes.shown.size(), 1u);
    EXPECT_EQ(host->boxes.shown[0].text,
              "パスワードを保存できませんでした\n" + expectedReason + " (1312)");
    EXPECT_EQ(host->boxes.shown[0].type, MessageBoxes::Ok | MessageBoxes::IconHand);
    EXPECT_TRUE(IsWindowVisible(dialog));
    // After the failure the dialog stays open with the typed password still in its edit, and
    // nothing reaches the profile, the file or the timer.
    EXPECT_EQ(itemText(dialog, IDC_SMTP_PASSWORD), "p4ss-w0rd");
    expectNothingStored();

    // Clearing the failure lets the same OK succeed, storing both the credential and the pending
    // settings.
    host->memoryCredentials.failWrites = 0;
    press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(host->memoryCredentials.credentials[kTarget].secret, "p4ss-w0rd");
  EXPECT_EQ(host->profile().checkInterval, 300);
  EXPECT_EQ(host->profile().smtpSecurity, 2);
}

// The real Credential Manager: the credential other programs (and the
// dispatcher) find, under exactly the documented name.
TEST_F(ServerSettingsDialogTest, PasswordGoesToWindowsUnderTheExactTargetName) {
  Win32CredentialStore windows;
  host->credentialStore = &windows;
  // The user here contains an @ itself, so the target holds two: prefix, user, @, server.
  const char kWindowsTarget[] = "Zendrik:SMTP:taro@example.jp@smtp.example.jp";
  // Removes any leftover from an earlier run; the result is ignored because the credential may not
  // exist.
  CredDeleteA(kWindowsTarget, CRED_TYPE_GENERIC, 0);
  const char kPassword[] = "pass ワード";  // its bytes as typed: Shift_JIS
  const INT_PTR result = runDialog([&](HWND dialog) {
    choose(dialog, 1);
    chooseAuth(dialog, 1);
    setText(dialog, IDC_SMTP_USER, "taro@example.jp");
    setText(dialog, IDC_SMTP_PASSWORD, kPassword);
    EXPECT_TRUE(windowshot::capture(dialog, windowshot::pathInBuild("server_settings_login")));
    press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  PCREDENTIALA credential = nullptr;
  ASSERT_TRUE(CredReadA(kWindowsTarget, CRED_TYPE_GENERIC, 0, &credential)) << GetLastError();
  EXPECT_EQ(credential->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
  // The dialog writes a generic credential that persists on the local machine, with the user name
  // alongside the password.
  EXPECT_EQ(credential->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
  EXPECT_STREQ(credential->TargetName, kWindowsTarget);
  EXPECT_STREQ(credential->UserName, "taro@example.jp");
  // The blob has no terminator; its length comes from CredentialBlobSize, and the bytes must equal
  // the typed password exactly.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(credential->CredentialBlob),
                        credential->CredentialBlobSize),
            kPassword);
  CredFree(credential);

  // Read back through the store as the dispatcher reads it.
  std::string secret;
  EXPECT_EQ(windows.read(kWindowsTarget, secret), CredentialStore::Success);
  EXPECT_EQ(secret, kPassword);
  EXPECT_TRUE(CredDeleteA(kWindowsTarget, CRED_TYPE_GENERIC, 0));
  // Once the credential is deleted, the store reports NotFound rather than an error.
  EXPECT_EQ(windows.read(kWindowsTarget, secret), CredentialStore::NotFound);
}

// The credentials of this program whose server is one of the next test's.
std::vector<std::string> credentialsOfTestServers() {
  std::vector<std::string> targets;
  DWORD count = 0;
  PCREDENTIALA* list = nullptr;
  // When nothing matches the filter the call fails and the list stays empty, so an empty vector is
  // returned.
  if (!CredEnumerateA("Zendrik:SMTP:*", 0, &count, &list)) return targets;
  for (DWORD i = 0; i < count; ++i) {
    const std::string target = list[i]->TargetName;
    // 18 is the length of the suffix; only targets on the test servers are collected, and sorting
    // makes the result comparable with each step's list.
    if (target.size() > 18 && target.compare(target.size() - 18, 18, ".cred-test.example") == 0)
      targets.push_back(target);
  }
  CredFree(list);
  std::sort(targets.begin(), targets.end());
  return targets;
}

// Each change of the login leaves exactly the credential the settings use,
// in Windows' own store; another program's credential for the same login
// stays, and so does the old one when the new settings could not be saved
// (the file still names it; it then stays behind for good).
TEST_F(ServerSettingsDialogTest, OkRemovesTheCredentialTheSettingsNoLongerUse) {
  Win32CredentialStore windows;
  host->credentialStore = &windows;
  // Clears leftovers of an earlier run so each step's expected list is the whole set.
  for (const std::string& target : credentialsOfTestServers())
    CredDeleteA(target.c_str(), CRED_TYPE_GENERIC, 0);
  const char kOtherProgram[] = "OtherMail:SMTP:taro@smtp.cred-test.example";
  CREDENTIALA other = {};
  other.Type = CRED_TYPE_GENERIC;
  other.TargetName = const_cast<char*>(kOtherProgram);
  other.Persist = CRED_PERSIST_LOCAL_MACHINE;
  // A credential of another program for the same login, written without a password, so the test
  // can show the dialog never removes it.
  ASSERT_TRUE(CredWriteA(&other, 0)) << GetLastError();

  const struct {
    const char* name;
    bool login;
    const char* user;
    const char* server;
    const char* password;  // "" keeps the stored one
    bool saveFails;
    std::vector<std::string> left;
  } steps[] = {
      {"login ticked",
       true,
       "taro",
       "smtp.cred-test.example",
       "p1",
       false,
       {"Zendrik:SMTP:taro@smtp.cred-test.example"}},
      {"login name changed",
       true,
       "jiro",
       "smtp.cred-test.example",
       "p2",
       false,
       {"Zendrik:SMTP:jiro@smtp.cred-test.example"}},
      {"server changed but not saved",
       true,
       "jiro",
       "smtp2.cred-test.example",
       "p3",
       true,
       {"Zendrik:SMTP:jiro@smtp.cred-test.example", "Zendrik:SMTP:jiro@smtp2.cred-test.example"}},
      // The settings in memory were those of smtp2 since: its credential goes.
      {"server changed",
       true,
       "jiro",
       "smtp3.cred-test.example",
       "p4",
       false,
       {"Zendrik:SMTP:jiro@smtp.cred-test.example", "Zendrik:SMTP:jiro@smtp3.cred-test.example"}},
      {"nothing changed",
       true,
       "jiro",
       "smtp3.cred-test.example",
       "",
       false,
       {"Zendrik:SMTP:jiro@smtp.cred-test.example", "Zendrik:SMTP:jiro@smtp3.cred-test.example"}},
      {"unticked",
       false,
       "jiro",
       "smtp3.cred-test.example",
       "",
       false,
       {"Zendrik:SMTP:jiro@smtp.cred-test.example"}},
  };
  // The steps share one fixture and the real store and run in order; each expected list is
  // everything left after that step.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    // A failed save shows one box; the old credential then stays and the new one is still written,
    // as the third step's list shows.
    host->files.failOpenForWrite = step.saveFails;
    host->boxes.shown.clear();
    EXPECT_EQ(runDialog([&](HWND dialog) {
                setText(dialog, IDC_SMTP_SERVER, step.server);
                choose(dialog, 1);
                chooseAuth(dialog, step.login ? 1 : 0);
                setText(dialog, IDC_SMTP_USER, step.user);
                setText(dialog, IDC_SMTP_PASSWORD, step.password);
                press(dialog, IDOK);
              }),
              IDOK);
    EXPECT_EQ(host->boxes.shown.size(), step.saveFails ? 1u : 0u);
    EXPECT_EQ(credentialsOfTestServers(), step.left);
  }
  PCREDENTIALA credential = nullptr;
  EXPECT_TRUE(CredReadA(kOtherProgram, CRED_TYPE_GENERIC, 0, &credential));
  if (credential) CredFree(credential);
  CredDeleteA(kOtherProgram, CRED_TYPE_GENERIC, 0);
  for (const std::string& target : credentialsOfTestServers())
    CredDeleteA(target.c_str(), CRED_TYPE_GENERIC, 0);
}

// A main window of the toolkit that is its own host, as MainWindow is.
class HostWindow : public QorWindow, public TestHost {
 public:
  HostWindow()
      : QorWindow(nullptr, "zendrik_settings_host", "", 0, WS_OVERLAPPEDWINDOW, nullptr, 1,
                  GetModuleHandleA(nullptr)),
        TestHost(nullptr) {
    // The owner handle exists only after the window base is built, so TestHost is constructed with
    // nullptr and the handle is filled in here.
    TestHost::owner = getHwnd();
  }
};

TEST_F(ServerSettingsDialogTest, WithoutHostParameterFindsHostBehindOwnerWindow) {
  HostWindow* window = new HostWindow;
  ASSERT_NE(window->getHwnd(), nullptr);
  // The window hosts its own store, so the fixture's profile is copied in for the dialog to show.
  window->profile() = host->profile();
  ModalScript script(IDC_POP_PASSWORD, [](HWND dialog) {
    EXPECT_EQ(itemText(dialog, IDC_SMTP_SERVER), "smtp.example.jp");
    setText(dialog, IDC_CHECK_INTERVAL, "90");
    press(dialog, IDOK);
  });
  Win32DialogRunner runner;
  // Runs the template directly with a zero parameter, so the dialog must find its host through the
  // owner window, and the OK lands in the window's own store, save count and timer.
  const INT_PTR result = runner.run(GetModuleHandleA(nullptr), ServerSettingsDialog::templateId,
                                    window->getHwnd(), ServerSettingsDialog::dialogProc, 0);
  EXPECT_TRUE(script.ran);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(window->profile().checkInterval, 90);
  EXPECT_EQ(window->timerPeriods, std::vector<int>{90000});
  EXPECT_EQ(window->saves, 1);
  QorWindow::destroy(window);
  // The toolkit posts WM_QUIT when its window goes; it would end the next modal loop.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

}  // namespace
