#pragma once
// A real MainWindow in the test process, with scripted message boxes, a
// fixed clock, files in memory and recording fakes for the shell, the about
// box, the settings dialog and the mail sender.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "delivery/MailSender.h"
#include "platform/ActivityLog.h"
#include "platform/OpenedFile.h"
#include "platform/WideText.h"
#include "settings/MailSetting.h"
#include "settings/SettingsStore.h"
#include "testing/ManualClock.h"
#include "testing/MemoryCredentialStore.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedDialogRunner.h"
#include "testing/ScriptedMessageBoxes.h"
#include "ui/AboutBox.h"
#include "ui/FilePicker.h"
#include "ui/MainForm.h"
#include "ui/MainWindow.h"
#include "ui/ShellLauncher.h"
#include "win32/Win32RunKey.h"
#include "QorCheckBox.h"
#include "QorComboBox.h"
#include "QorPanel.h"
#include "QorPushButton.h"
#include "QorTextArea.h"
#include "QorTextField.h"

class RecordingSender : public MailSender {
 public:
  struct Call {
    std::string subject;
    std::string to;
    int configuredLevel;
    std::string reason;
  };
  int sendSetting(const MailSetting& setting, const Profile&, ActivityLog&, int configuredLevel,
                  const char* reason) override {
    calls.push_back({setting.subject, setting.toText(), configuredLevel, reason});
    const bool refused = refusedTo.count(setting.toText()) != 0;
    lastReason = refused ? refusedReason : "";
    return refused ? 1 : result;
  }
  std::string lastFailureReason() const override { return lastReason; }
  FailureClass::Kind lastFailureKind() const override { return failureKind; }
  std::vector<Call> calls;
  int result = 0;
  FailureClass::Kind failureKind = FailureClass::Lasting;
  // Mails to these addresses fail with refusedReason.
  std::set<std::string> refusedTo;
  std::string refusedReason = "送信先のメールアドレスが正しくありません";
  std::string lastReason;
};

// The open-file dialog's answer, scripted; counts the times it was asked.
class ScriptedFilePicker : public FilePicker {
 public:
  std::vector<std::string> pickFiles(HWND) override {
    ++asked;
    return next;
  }
  std::vector<std::string> next;
  int asked = 0;
};

class RecordingShell : public ShellLauncher {
 public:
  bool open(HWND owner, const char* path) override {
    opened.push_back(path);
    return accepts;
  }
  std::vector<std::string> opened;
  bool accepts = true;
};

class RecordingAboutBox : public AboutBox {
 public:
  void show(HINSTANCE module, HWND owner, const char* name, const char* version,
            const char* copyright, HICON icon) override {
    shown.push_back(std::string(name) + " " + version);
    lastIcon = icon;
  }
  std::vector<std::string> shown;
  HICON lastIcon = nullptr;
};

// The notification area as the tray owner sees it: records each call. (The
// real shell call waits seconds for a tray that Xvfb does not have.)
struct TrayCall {
  DWORD message;
  UINT id, flags, callbackMessage;
  HICON icon;
  std::string tip;
  // The balloon's fields, from data large enough to carry them.
  DWORD size;
  std::string info, infoTitle;
  DWORD infoFlags;
};
inline std::vector<TrayCall>& trayCalls() {
  static std::vector<TrayCall> calls;
  return calls;
}
// The wide form the program hands the shell, texts back in Shift_JIS.
inline BOOL WINAPI recordTrayCall(DWORD message, PNOTIFYICONDATAW data) {
  TrayCall call{message,      data->uID,
                data->uFlags, data->uCallbackMessage,
                data->hIcon,  WideText::toShiftJis(data->szTip),
                data->cbSize, "",
                "",           0};
  if (data->cbSize >= NOTIFYICONDATAW_V2_SIZE) {
    call.info = WideText::toShiftJis(data->szInfo);
    call.infoTitle = WideText::toShiftJis(data->szInfoTitle);
    call.infoFlags = data->dwInfoFlags;
  }
  trayCalls().push_back(call);
  return TRUE;
}

// Linux path of the build folder as Wine's drive Z: shows it.
inline std::string windowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

inline std::string buildFolder() {
  const char* build = std::getenv("ZENDRIK_BUILD");
  return build ? windowsPath(build) : std::string(".");
}

inline std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Handles whatever the window posted to itself (fonts, menu commands).
inline void pumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// A setting that passes every check of the form.
inline std::unique_ptr<MailSetting> validSetting(const char* name, const char* subject) {
  auto setting = std::make_unique<MailSetting>();
  setting->flags = MailSetting::Enabled;
  std::snprintf(setting->name, sizeof setting->name, "%s", name);
  std::snprintf(setting->subject, sizeof setting->subject, "%s", subject);
  setting->startDate = 20050101;
  setting->endDate = 20301231;
  setting->sendTimes[0] = 930;
  setting->monthMask = 0xFFF;
  setting->weekMask = 0x3E;
  setting->to = std::string("to@example.com");
  setting->cc = std::string("cc@example.com");
  setting->body = std::string("本文です。\r\n二行目");
  return setting;
}

class MainWindowFixture : public ::testing::Test {
 public:
  // 2005/06/01 (a Wednesday) 09:00:00.
  static LocalTime morning() { return LocalTime{2005, 6, 3, 1, 9, 0, 0, 0}; }

  void SetUp() override {
    directory = buildFolder() + "\\mainwindow-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryA(directory.c_str(), nullptr);
    DeleteFileA((directory + "\\zendrik.log").c_str());
    savePath = directory + "\\zendrik.dat";
    clock.set(morning());
    trayCalls().clear();
    QorTasktrayOwner::setShellNotifyIconWideFunc(recordTrayCall);
  }

  void TearDown() override {
    window.reset();
    pumpMessages();
    // Every window of the class is gone, so the next test can register it.
    UnregisterClassA("pxclass", GetModuleHandleA(nullptr));
    QorTasktrayOwner::setShellNotifyIconWideFunc(nullptr);
  }

  // Writes a save file whose slot 0 (and, by edit, others) are filled in.
  void seedSaveFile(const std::function<void(SettingsStore&)>& edit = nullptr) {
    ScriptedMessageBoxes quiet;
    ActivityLog noLog(clock);
    SettingsStore seed(files, quiet, noLog);
    seed.setSaveFilePath(savePath);
    seed.applyProfileDefaults();
    seed.profile().settingCount = 20;
    seed.profile().version = Profile::DialogVersion;
    std::snprintf(seed.profile().mailAddress, sizeof seed.profile().mailAddress, "me@example.com");
    std::snprintf(seed.profile().smtpServer, sizeof seed.profile().smtpServer, "127.0.0.1");
    seed.profile().lastCheck = clock.now();
    seed.fillDefaultSlots();
    seed.setSlot(0, validSetting("朝の連絡", "おはよう"));
    if (edit) edit(seed);
    ASSERT_EQ(seed.saveAll(), 0);
  }

  // The fakes, with mails going to `mailSender` and the autostart value
  // kept by `key`.
  MainWindowServices services(MailSender& mailSender, RunKey& key) {
    MainWindowServices s{boxes, files, clock, mailSender,  dialogs,
                         shell, about, key,   credentials, directory + "\\zendrik.exe"};
    s.filePicker = &picker;
    return s;
  }
  MainWindowServices services(MailSender& mailSender) { return services(mailSender, runKey); }
  MainWindowServices services() { return services(sender); }

  // Constructs and builds the window without loading anything.
  void build(const MainWindowServices& s) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    window.reset(new MainWindow(nullptr, instance, s));
    ASSERT_NE(window->getHwnd(), nullptr);
    ASSERT_EQ(window->buildForm(instance), 0);
    pumpMessages();
  }
  void build() { build(services()); }

  // A saved list, loaded at start-up, with slot 0 in the form.
  void start(const std::function<void(SettingsStore&)>& edit = nullptr) {
    seedSaveFile(edit);
    build();
    ASSERT_EQ(window->startUp(GetModuleHandleA(nullptr)), 0);
    pumpMessages();
    boxes.shown.clear();
  }

  MainForm& form() { return window->form(); }
  bool alive() const { return window && IsWindow(window->getHwnd()); }
  bool visible() const { return IsWindowVisible(window->getHwnd()) != FALSE; }

  std::string text(QorWindow* control) {
    char buffer[2048] = {};
    GetWindowTextA(control->getHwnd(), buffer, sizeof buffer);
    return buffer;
  }
  void type(QorWindow* control, const char* value) {
    SendMessageA(control->getHwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value));
  }
  void click(QorWindow* button) {
    SendMessageA(button->getHwnd(), BM_CLICK, 0, 0);
    pumpMessages();
  }
  void command(int id) {
    SendMessageA(window->getHwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    pumpMessages();
  }
  // What a user's pick in the drop-down list sends.
  void choose(int index) {
    HWND combo = form().nameCombo->getHwnd();
    SendMessageA(combo, CB_SETCURSEL, index, 0);
    SendMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(1219, CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(combo));
    pumpMessages();
  }
  std::string comboItem(QorComboBox* combo, int index) {
    char buffer[256] = {};
    SendMessageA(combo->getHwnd(), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  int selected(QorComboBox* combo) {
    return int(SendMessageA(combo->getHwnd(), CB_GETCURSEL, 0, 0));
  }

  std::vector<std::string> shownTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes.shown) texts.push_back(box.text);
    return texts;
  }

  std::string directory;
  std::string savePath;
  MemoryFileSystem files;
  ScriptedMessageBoxes boxes;
  ManualClock clock;
  RecordingSender sender;
  RecordingShell shell;
  ScriptedFilePicker picker;
  RecordingAboutBox about;
  ScriptedDialogRunner dialogs;
  Win32RunKey runKey;
  MemoryCredentialStore credentials;
  std::unique_ptr<MainWindow> window;
};
