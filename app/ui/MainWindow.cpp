#include "ui/MainWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "delivery/MailDispatcher.h"
#include "delivery/MailSender.h"
#include "delivery/RunJournal.h"
#include "delivery/SendJob.h"
#include "platform/Autostart.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/OpenedFile.h"
#include "platform/SystemErrorText.h"
#include "platform/Utf8.h"
#include "platform/WideText.h"
#include "res/resource.h"
#include "schedule/BusinessCalendar.h"
#include "schedule/DateText.h"
#include "schedule/NextSend.h"
#include "schedule/Scheduler.h"
#include "settings/MailSetting.h"
#include "settings/ProgramPaths.h"
#include "ui/AboutBox.h"
#include "ui/BusinessDaysDialog.h"
#include "ui/FilePicker.h"
#include "ui/SendFailureNotifier.h"
#include "ui/SendPlanWindow.h"
#include "ui/ServerSettingsDialog.h"
#include "ui/ShellLauncher.h"
#include "ui/TrayIcon.h"
#include "QorCheckBox.h"
#include "QorComboBox.h"
#include "QorPushButton.h"
#include "QorTextArea.h"
#include "QorTextField.h"
#include "ZendrikVersion.h"
#include "pimbrel.h"

namespace {

const char* const kCaption = ZENDRIK_PRODUCT;
const char* const kTitle = ZENDRIK_TITLE;
const DWORD kWindowStyle = 0x06CF0000;
const char* const kCopyright = "Copyright (C) Zendrik developers";

}  // namespace

MainWindow::MainWindow(HWND owner, HINSTANCE instance, const MainWindowServices& services)
    : QorTasktrayOwner(owner, "pxclass", kTitle, 0, kWindowStyle, nullptr, 1, instance),
      services_(services),
      log_(services.clock),
      store_(services.files, services.messageBoxes, log_),
      sending_(getHwnd(), WM_SEND_FINISHED, services, store_, log_,
               [this](SendJob& job) { jobCameHome(job); }) {
  store_.setOwner(getHwnd());

  look_.reset(new WindowLook(instance, getDpi()));
  showWindowIcons();

  ProgramPaths paths = ProgramPaths::fromProgramPath(services.programPath.c_str());
  logFilePath_ = paths.logFilePath;
  manualPath_ = paths.manualPath;
  log_.open(logFilePath_.c_str());
  store_.setSaveFilePath(paths.saveFilePath);
  sending_.useJournalBeside(paths.saveFilePath);
  autostart_.reset(new Autostart(services.runKey, services.programPath));
  sendPlan_.reset(
      new SendPlanPresenter(*this, store_, services.clock, services.messageBoxes, log_));
  sendPlan_->useRetries(&sending_.scheduler().pendingRetries());
  failureNotifier_.reset(new SendFailureNotifier(*this, kCaption));
}

MainWindow::~MainWindow() {
  // Whatever is still being sent ends first: "stopped" is the last line.
  stopSending(CancelFlag::Exit);
  log_.write(6, "stopped");
  // After an exit the window is gone already, and its timers with it.
  if (getHwnd()) {
    KillTimer(getHwnd(), IDT_SCHEDULE);
    KillTimer(getHwnd(), IDT_NEXT_SEND);
  }
}

// ---------------------------------------------------------------------------
// Building

int MainWindow::buildForm(HINSTANCE instance) {
  form_.build(this, look_->normalFont(), look_->smallFont());
  if (!getHwnd()) return -1;

  setVisible(SW_HIDE);
  setEyec("owner");
  if (!tray_.add(instance, WM_TRAY_ICON, kCaption)) return -1;

  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&controls);

  setMenu(createMenuBar());
  setMinSize(375, 660);  // the toolkit scales track limits itself
  setSize(scale(500), scale(720));
  setFlag(QOR_FLAG_CLOSE_DESTROYS);
  addWmCommand(&MainWindow::onCommand, this);

  form_.enableBox->addWmCommand(&MainWindow::onEnableBox, this);
  form_.nameCombo->addWmCommand(&MainWindow::onSelector, this);
  form_.okButton->addWmCommand(&MainWindow::onButton, this);
  form_.cancelButton->addWmCommand(&MainWindow::onButton, this);
  form_.clearButton->addWmCommand(&MainWindow::onButton, this);
  form_.submitButton->addWmCommand(&MainWindow::onButton, this);
  form_.addAttachmentButton->addWmCommand(&MainWindow::onButton, this);
  form_.removeAttachmentButton->addWmCommand(&MainWindow::onButton, this);
  return 0;
}

void MainWindow::showWindowIcons() {
  QorSendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(look_->smallIcon()));
  QorSendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(look_->bigIcon()));
}

void MainWindow::applyDpi(int dpi) {
  if (dpi <= 0 || dpi == look_->dpi()) return;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(getWindowLong(GWLP_HINSTANCE));
  std::unique_ptr<WindowLook> next(new WindowLook(instance, dpi));
  form_.changeFonts(this, next->normalFont(), next->smallFont(), dpi);
  previousLook_ = std::move(look_);
  look_ = std::move(next);
  showWindowIcons();
}

namespace {

// Wide, from code page 932 by name: the system's own may be another.
void appendItem(HMENU menu, UINT flags, UINT_PTR id, const char* text) {
  AppendMenuW(menu, flags, id, text != nullptr ? WideText::fromShiftJis(text).c_str() : nullptr);
}

}  // namespace

HMENU MainWindow::createMenuBar() {
  HMENU file = CreatePopupMenu();
  appendItem(file, MF_STRING, IDM_NEW_LIST, "新規作成(&N)");
  appendItem(file, MF_STRING, IDM_RESTORE_SAVED, "開く(&O)");
  appendItem(file, MF_SEPARATOR, 0, nullptr);
  appendItem(file, MF_STRING, IDM_SAVE, "上書き保存(&S)");
  appendItem(file, MF_SEPARATOR, 0, nullptr);
  appendItem(file, MF_STRING, IDM_EXIT, "終了(&X)");

  HMENU tools = CreatePopupMenu();
  appendItem(tools, MF_STRING, IDM_OPEN_LOG, "ログファイルを開く(&L)");
  appendItem(tools, MF_STRING, IDM_SEND_PLAN, "送信予定(&S)");
  appendItem(tools, MF_STRING, IDM_BUSINESS_DAYS, "休日(&H)...");
  appendItem(tools, MF_SEPARATOR, 0, nullptr);
  appendItem(tools, MF_STRING, IDM_OPTIONS, "オプション(&O)");
  appendItem(tools, MF_STRING, IDM_AUTOSTART, "Windows 起動時に実行(&W)");

  HMENU help = CreatePopupMenu();
  appendItem(help, MF_STRING, IDM_MANUAL, "使い方(&H)\tF1");
  appendItem(help, MF_SEPARATOR, 0, nullptr);
  appendItem(help, MF_STRING, IDM_VERSION, "バージョン情報(&V)");

  HMENU bar = CreateMenu();
  appendItem(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "ファイル(&F)");
  appendItem(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(tools), "ツール(&T)");
  appendItem(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "ヘルプ(&H)");
  return bar;
}

// ---------------------------------------------------------------------------
// Start-up

int MainWindow::startUp(HINSTANCE instance) {
  bool firstStart = true;
  std::unique_ptr<OpenedFile> file = store_.openSaveFileForRead();
  // A save file that is there but cannot be opened (a backup or sync tool
  // holds it, access is denied) is no first start, and never written over.
  while (!file && services_.files.exists(store_.saveFilePath())) {
    const unsigned long code = services_.files.lastOpenError();
    std::string text = "保存ファイルを読み込めません。\n" + Utf8::toShiftJis(store_.saveFilePath());
    if (code != 0) text += "\n\n" + systemErrorText(code);
    if (services_.messageBoxes.show(getHwnd(), text.c_str(), kCaption,
                                    MessageBoxes::RetryCancel | MessageBoxes::IconError) !=
        MessageBoxes::IdRetry)
      return -1;
    file = store_.openSaveFileForRead();
  }
  // A file that appears while the first start's dialog is open is not ours.
  if (!file) store_.expectNewFile();
  if (file) {
    int result = store_.loadSaveFile(*file);
    file.reset();
    if (result >= 0) {
      firstStart = false;
      if (!journalReadable()) return -1;
      checkSchedule(true);
    } else if (result == -2) {
      store_.applyProfileDefaults();
    } else {
      services_.messageBoxes.show(getHwnd(), "ファイル読み込み中にエラーが発生しました", kCaption,
                                  MessageBoxes::IconError);
      return -1;
    }
  }

  if (firstStart) {
    services_.messageBoxes.show(getHwnd(), "はじめての起動ですね。\n最初に初期設定をしてください。",
                                kCaption, MessageBoxes::IconInformation);
    if (runServerSettings(instance) != 1) {
      services_.messageBoxes.show(getHwnd(), "初期設定を行わなければ起動できません", kCaption,
                                  MessageBoxes::IconError);
      return -1;
    }
    store_.fillDefaultSlots();
    store_.profile().lastCheck = services_.clock.now();
    // Without a save file the next start would be a first start again and
    // the scheduler would have no saved records: stop here (saveAll has
    // shown its message).
    if (store_.saveAll() != 0) return -1;
  }

  refreshAllNames();
  log_.write(6, "Zendrik start -----------------");
  armTimer();
  showSetting(0);
  return 0;
}

bool MainWindow::journalReadable() {
  // One that is there but cannot be read may hold the mails the last exit
  // cut short: neither passed over nor written over.
  Journal journal;
  RunJournal& runJournal = sending_.journal();
  while (runJournal.read(journal) == RunJournal::Unreadable) {
    std::string text = "送信記録ファイルを読み込めません。\n" + Utf8::toShiftJis(runJournal.path());
    if (runJournal.readError() != 0) text += "\n\n" + systemErrorText(runJournal.readError());
    if (services_.messageBoxes.show(getHwnd(), text.c_str(), kCaption,
                                    MessageBoxes::RetryCancel | MessageBoxes::IconError) !=
        MessageBoxes::IdRetry)
      return false;
  }
  // What was read here is what the first run resumes from.
  sending_.scheduler().resumeFrom(std::move(journal));
  return true;
}

void MainWindow::armTimer() {
  // The dialog keeps the interval within 20..999 seconds; a save file
  // written by other means could hold 0 (a timer firing without pause) or a
  // value whose milliseconds overflow.
  int seconds = std::min(std::max(store_.profile().checkInterval, 20), 999);
  KillTimer(getHwnd(), IDT_SCHEDULE);
  SetTimer(getHwnd(), IDT_SCHEDULE, UINT(seconds) * 1000u, nullptr);
  refreshTip();
}

int MainWindow::checkSchedule(bool startUp) {
  // Only hands the due mails over: a tick inside a box or a menu's loop
  // comes straight back. What came of them arrives as WM_SEND_FINISHED.
  return sending_.scheduler().checkSchedule(startUp);
}

void MainWindow::jobCameHome(SendJob& job) {
  if (job.kind == SendJob::TestSend) {
    // Cut short by the exit: nobody is waiting for the answer any more.
    if (!sending_.stopped() && !job.outcomes.empty() &&
        (job.outcomes[0] == SendJob::Failed || job.outcomes[0] == SendJob::Unknown)) {
      services_.messageBoxes.show(getHwnd(),
                                  "テスト送信に失敗しました。詳細はログを参照してください",
                                  kCaption, MessageBoxes::Ok | MessageBoxes::IconError);
    }
    return;
  }
  if (sending_.stopped()) return;
  failureNotifier_->runEnded(sending_.scheduler().lastRunFailures());
  refreshTip();
}

void MainWindow::stopSending(CancelFlag::Reason reason) { sending_.stop(reason); }

LRESULT MainWindow::powerBroadcast(WPARAM event) {
  switch (event) {
    case PBT_APMSUSPEND: sending_.scheduler().suspend(); break;
    case PBT_APMRESUMEAUTOMATIC:
    case PBT_APMRESUMESUSPEND:
    case PBT_APMRESUMECRITICAL:
      sending_.scheduler().resume();
      refreshTip();
      break;
    default: break;
  }
  return TRUE;
}

void MainWindow::refreshTip() {
  refreshNextSendTip();
  if (planWindow_) planWindow_->refresh();
}

void MainWindow::refreshNextSendTip() { failureNotifier_->setNextSendTip(sendPlan_->refresh()); }

int MainWindow::unseenFailures() const { return failureNotifier_->unseenFailures(); }

// ---------------------------------------------------------------------------
// Form and slots

void MainWindow::showSetting(int index) {
  form_.settingToForm(store_.slot(index));
  currentIndex = index;
  showSettingName(index);
  form_.nameCombo->setSelectedIndex(index);
  form_.bodyArea->resetCurPos();
}

void MainWindow::showSettingName(int index) {
  const MailSetting* setting = store_.slot(index);
  const std::string name = setting ? setting->nameText() : std::string();
  char text[64];
  std::snprintf(text, sizeof text, "%d. %s", index + 1, name.c_str());
  form_.nameCombo->changeString(text, index);
}

void MainWindow::refreshAllNames() {
  for (int i = 0; i < SettingsStore::SlotCount; ++i) showSettingName(i);
}

bool MainWindow::commitForm() {
  return store_.commitSlot(currentIndex, std::unique_ptr<MailSetting>(form_.formToSetting()));
}

bool MainWindow::validateSchedule() { return passes(form_.entries().scheduleError()); }

bool MainWindow::validateAddressing() { return passes(form_.entries().addressingError()); }

bool MainWindow::passes(const char* error) {
  if (error) {
    services_.messageBoxes.show(getHwnd(), error, kCaption,
                                MessageBoxes::Ok | MessageBoxes::IconExclamation);
  }
  return error == nullptr;
}

bool MainWindow::formPassesChecks() {
  return !form_.enableBox->getState() || (validateSchedule() && validateAddressing());
}

bool MainWindow::saveFromForm(bool hide) {
  if (!formPassesChecks()) return false;
  // Typed characters code page 932 lacks are kept as 〓, which is said.
  const bool foreign = form_.holdsCharactersOutsideShiftJis();
  store_.setSlot(currentIndex, std::unique_ptr<MailSetting>(form_.formToSetting()));
  LocalTime now = services_.clock.now();
  store_.profile().lastSaveTime = now.hour * 100 + now.minute;
  // A failed save said so and keeps the list modified; an exit must not go
  // ahead.
  if (store_.saveAll() != 0) return false;
  if (foreign ||
      MailDispatcher::mailHasUnsendableCharacter(store_.profile(), *store_.slot(currentIndex))) {
    services_.messageBoxes.show(getHwnd(), "送信できない文字が含まれています（〓として送られます）",
                                kCaption, MessageBoxes::Ok | MessageBoxes::IconExclamation);
  }
  warnIfAttachmentsMissing(*store_.slot(currentIndex));
  if (hide) {
    setVisible(SW_HIDE);
    showSetting(currentIndex);
  } else {
    // What is shown is what was kept: 〓 where a character was.
    if (foreign) form_.settingToForm(store_.slot(currentIndex));
    // Refreshing an entry drops its selection, so select it afterwards.
    showSettingName(currentIndex);
    form_.nameCombo->setSelectedIndex(currentIndex);
  }
  refreshTip();
  return true;
}

bool MainWindow::confirmExit(bool askFirst) {
  if (!commitForm()) {
    return !askFirst || ask("終了しますか？", MessageBoxes::YesNo) == MessageBoxes::IdYes;
  }
  switch (ask("変更を保存しますか？", MessageBoxes::YesNoCancel)) {
    case MessageBoxes::IdYes: return saveFromForm(true);
    case MessageBoxes::IdNo: return true;
    default: return false;
  }
}

int MainWindow::ask(const char* text, unsigned buttons) {
  return services_.messageBoxes.show(getHwnd(), text, kCaption,
                                     buttons | MessageBoxes::IconQuestion);
}

// ---------------------------------------------------------------------------
// Commands

void MainWindow::selectSetting(int index) {
  if (index < 0 || index >= SettingsStore::SlotCount || index == currentIndex) return;
  if (!formPassesChecks()) {
    form_.nameCombo->setSelectedIndex(currentIndex);
    return;
  }
  int old = currentIndex;
  commitForm();
  showSettingName(old);
  showSetting(index);
}

void MainWindow::okCommand() {
  if (saveFromForm(true)) sendPlan_->warnIfNeverSends(getHwnd(), currentIndex);
}

void MainWindow::saveCommand() {
  if (saveFromForm(false)) sendPlan_->warnIfNeverSends(getHwnd(), currentIndex);
}

void MainWindow::sendPlanCommand() {
  if (planWindow_ && planWindow_->isOpen()) {
    TrayIcon::bringToFront(planWindow_->hwnd());
    return;
  }
  HINSTANCE module = reinterpret_cast<HINSTANCE>(getWindowLong(GWLP_HINSTANCE));
  // A window closed earlier is replaced here, never from its own messages.
  planWindow_.reset(new SendPlanWindow(module, getHwnd(), store_, sending_.scheduler(),
                                       services_.clock, services_.messageBoxes, log_,
                                       [this] { refreshNextSendTip(); }));
  planWindow_->open();
}

SendPlanWindow* MainWindow::planWindow() const {
  return planWindow_ && planWindow_->isOpen() ? planWindow_.get() : nullptr;
}

bool MainWindow::handleDialogMessage(MSG& message) {
  return planWindow_ && planWindow_->handleDialogMessage(message);
}

void MainWindow::cancelCommand() {
  setVisible(SW_HIDE);
  store_.revertToSnapshot();
  refreshAllNames();
  showSetting(0);
}

void MainWindow::clearCommand() {
  if (ask("本当に初期化しますか？", MessageBoxes::YesNo) != MessageBoxes::IdYes) return;
  store_.setSlot(currentIndex, std::unique_ptr<MailSetting>(new MailSetting()));
  showSettingName(currentIndex);
  showSetting(currentIndex);
}

void MainWindow::submitCommand() {
  if (!validateAddressing()) return;
  if (ask("本当にテスト送信しますか？", MessageBoxes::YesNo) != MessageBoxes::IdYes) return;
  auto job = std::make_unique<SendJob>();
  job->kind = SendJob::TestSend;
  DueMail mail;
  mail.setting.reset(form_.formToSetting());
  char reason[64];
  std::snprintf(reason, sizeof reason, "TEST SEND: idx=%d", currentIndex + 1);
  mail.reason = reason;
  mail.due = services_.clock.now();
  mail.slot = currentIndex;
  // A test send shows the dates of now.
  mail.content =
      DateText::contentOf(*mail.setting, mail.due, BusinessCalendar(store_.businessDays()));
  job->mails.push_back(std::move(mail));
  job->server = store_.profile();
  // Level 1 whatever the profile says: a test send always leaves its trace.
  job->logLevel = 1;
  // The failure box comes when the job is home (jobCameHome).
  sending_.handTestSend(std::move(job));
}

void MainWindow::addAttachmentsCommand() {
  if (!services_.filePicker) return;
  const std::vector<std::string> chosen = services_.filePicker->pickFiles(getHwnd());
  if (form_.addAttachments(chosen) > 0) {
    char text[96];
    std::snprintf(text, sizeof text, "添付できるファイルは %d 個までです",
                  int(MailSetting::MaxAttachments));
    services_.messageBoxes.show(getHwnd(), text, kCaption,
                                MessageBoxes::Ok | MessageBoxes::IconExclamation);
  }
}

void MainWindow::warnIfAttachmentsMissing(const MailSetting& setting) {
  if (setting.attachments.empty()) return;
  // The paths as the next mail will have them, dates filled in.
  const BusinessCalendar calendar(store_.businessDays());
  const LocalTime now = services_.clock.now();
  const NextSend next = NextSend::find(setting, now, calendar);
  const MailContent content =
      DateText::contentOf(setting, next.sends() ? next.when : now, calendar);
  std::string missing;
  for (const std::string& path : content.attachments)
    if (services_.files.openToSend(path).missing) missing += "\n" + Utf8::toShiftJis(path);
  if (missing.empty()) return;
  const std::string text =
      "添付ファイルが見つかりません。送信のときにもなければ、あとで送り直します。" + missing;
  services_.messageBoxes.show(getHwnd(), text.c_str(), kCaption,
                              MessageBoxes::Ok | MessageBoxes::IconExclamation);
}

void MainWindow::newList() {
  if (commitForm() && ask("変更を破棄しますか？", MessageBoxes::YesNo) != MessageBoxes::IdYes) {
    return;
  }
  store_.fillDefaultSlots();
  refreshAllNames();
  showSetting(0);
}

void MainWindow::restoreSavedList() {
  if (commitForm() && ask("変更を破棄して、保存データを読み込みますか？", MessageBoxes::YesNo) !=
                          MessageBoxes::IdYes) {
    return;
  }
  store_.revertToSnapshot();
  refreshAllNames();
  showSetting(0);
}

void MainWindow::exitCommand() {
  if (!confirmExit(false)) return;
  stopSending(CancelFlag::Exit);
  DestroyWindow(getHwnd());
}

void MainWindow::openLog() {
  // Failures count as seen only when the viewer really opened.
  if (services_.shell.open(getHwnd(), logFilePath_.c_str())) failureNotifier_->logOpened();
}

void MainWindow::openManual() {
  const char* problem = nullptr;
  if (!services_.files.exists(manualPath_)) {
    problem = "使い方のファイルが見つかりません。\n";
  } else if (!services_.shell.open(getHwnd(), manualPath_.c_str())) {
    problem = "使い方のファイルを開けませんでした。\n";
  }
  if (problem == nullptr) return;
  const std::string text = problem + Utf8::toShiftJis(manualPath_);
  services_.messageBoxes.show(getHwnd(), text.c_str(), kCaption,
                              MessageBoxes::Ok | MessageBoxes::IconExclamation);
}

bool MainWindow::handleShortcut(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_F1) return false;
  if (message.hwnd != getHwnd() && !IsChild(getHwnd(), message.hwnd)) return false;
  openManual();
  return true;
}

void MainWindow::serverSettings() {
  runServerSettings(reinterpret_cast<HINSTANCE>(getWindowLong(GWLP_HINSTANCE)));
}

int MainWindow::runServerSettings(HINSTANCE instance) {
  return int(ServerSettingsDialog::run(services_.dialogs, instance, getHwnd(), *this));
}

void MainWindow::businessDaysCommand() {
  HINSTANCE module = reinterpret_cast<HINSTANCE>(getWindowLong(GWLP_HINSTANCE));
  // The next send may have moved with the calendar.
  if (BusinessDaysDialog::run(services_.dialogs, module, getHwnd(), store_,
                              services_.messageBoxes) == IDOK) {
    armTimer();
  }
}

void MainWindow::logMessage(int level, const char* text) { log_.write(level, "%s", text); }

void MainWindow::dropCachedSignIns() { services_.sender.dropCachedSignIns(); }

void MainWindow::versionInfo() {
  HINSTANCE module = reinterpret_cast<HINSTANCE>(getWindowLong(GWLP_HINSTANCE));
  services_.aboutBox.show(module, getHwnd(), ZENDRIK_PRODUCT, ZENDRIK_VERSION, kCopyright, icon());
}

void MainWindow::restoreWindow() { TrayIcon::bringToFront(getHwnd()); }

void MainWindow::autostartCommand() {
  const bool on = !autostart_->isOn();
  const long error = autostart_->set(on);
  if (error != 0) {
    std::string text = on ? "Windows 起動時に実行するよう設定できませんでした。\n"
                          : "Windows 起動時に実行する設定を解除できませんでした。\n";
    text += systemErrorText(error);
    services_.messageBoxes.show(getHwnd(), text.c_str(), kCaption,
                                MessageBoxes::Ok | MessageBoxes::IconError);
    return;
  }
  log_.write(6, on ? "autostart on" : "autostart off");
}

void MainWindow::showAutostartState(HMENU menu) {
  // Read on every opening, so a change made elsewhere shows; menus without
  // the item cost no registry read.
  if (GetMenuState(menu, IDM_AUTOSTART, MF_BYCOMMAND) == UINT(-1)) return;
  CheckMenuItem(menu, IDM_AUTOSTART,
                MF_BYCOMMAND | (autostart_->isOn() ? MF_CHECKED : MF_UNCHECKED));
}

// ---------------------------------------------------------------------------
// Messages

LRESULT MainWindow::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                  int* handled) {
  LRESULT result = QorTasktrayOwner::HandleMessage(hwnd, message, wParam, lParam, handled);
  // A click on the failure balloon opens the log, as the menu item does.
  if (message == WM_TRAY_ICON && lParam == NIN_BALLOONUSERCLICK) {
    *handled = 1;
    openLog();
    return 0;
  }
  if (message == WM_SIZE && wParam == SIZE_MINIMIZED) {
    setVisible(SW_HIDE);
    *handled = 1;
    return 0;
  }
  // Fonts and icons first; the toolkit then takes the suggested rectangle
  // and lays the form out at the new DPI.
  if (message == WM_DPICHANGED) applyDpi(LOWORD(wParam));
  // The menu bar's and the tray menu's popups both come here before showing.
  if (message == WM_INITMENUPOPUP && !HIWORD(lParam)) {
    showAutostartState(reinterpret_cast<HMENU>(wParam));
  }
  switch (message) {
    case WM_SEND_FINISHED:
      *handled = 1;
      sending_.takeHome();
      return 0;
    case WM_POWERBROADCAST: *handled = 1; return powerBroadcast(wParam);
    case WM_QUERYENDSESSION:
      // Windows waits for the answer: what is in flight ends now, and the
      // answer is yes.
      *handled = 1;
      sending_.cutShort(CancelFlag::Session);
      return TRUE;
    case WM_ENDSESSION:
      *handled = 1;
      if (wParam) {
        stopSending(CancelFlag::Session);
        DestroyWindow(hwnd);
      }
      return 0;
    default: break;
  }
  return result;
}

LRESULT MainWindow::wm_close(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  if (!confirmExit(true)) return 0;
  stopSending(CancelFlag::Exit);
  DestroyWindow(getHwnd());
  return 0;
}

LRESULT MainWindow::wm_timer(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  if (wParam == IDT_NEXT_SEND) {
    // One shot: the run arms it again for the send after this one.
    KillTimer(hwnd, wParam);
  } else if (wParam != IDT_SCHEDULE) {
    return callWndPrc(hwnd, WM_TIMER, wParam, lParam);
  }
  checkSchedule(false);
  // A new day, or a send listed there whose minute came.
  if (planWindow_) planWindow_->refreshIfStale();
  return 0;
}

void MainWindow::runMenuCommand(int id) {
  switch (id) {
    case IDM_NEW_LIST: newList(); break;
    case IDM_RESTORE_SAVED: restoreSavedList(); break;
    case IDM_SAVE: saveCommand(); break;
    case IDM_EXIT: exitCommand(); break;
    case IDM_OPEN_LOG: openLog(); break;
    case IDM_MANUAL: openManual(); break;
    case IDM_OPTIONS: serverSettings(); break;
    case IDM_VERSION: versionInfo(); break;
    case IDM_RESTORE: restoreWindow(); break;
    case IDM_AUTOSTART: autostartCommand(); break;
    case IDM_SEND_PLAN: sendPlanCommand(); break;
    case IDM_BUSINESS_DAYS: businessDaysCommand(); break;
    default: break;
  }
}

void MainWindow::runButtonCommand(int id) {
  switch (id) {
    case IDC_OK_BUTTON: okCommand(); break;
    case IDC_CANCEL_BUTTON: cancelCommand(); break;
    case IDC_CLEAR_BUTTON: clearCommand(); break;
    case IDC_SUBMIT_BUTTON: submitCommand(); break;
    case IDC_ATTACH_ADD: addAttachmentsCommand(); break;
    case IDC_ATTACH_REMOVE: form_.removeSelectedAttachment(); break;
    default: break;
  }
}

LRESULT MainWindow::onCommand(HWND hwnd, WPARAM wParam, LPARAM lParam, void* self) {
  // Every command reaches the window's own handler after its children had
  // their turn; the buttons' ids are theirs, so only menu ids are run here.
  static_cast<MainWindow*>(self)->runMenuCommand(LOWORD(wParam));
  return 0;
}

LRESULT MainWindow::onButton(HWND hwnd, WPARAM wParam, LPARAM lParam, void* self) {
  if (HIWORD(wParam) == BN_CLICKED)
    static_cast<MainWindow*>(self)->runButtonCommand(LOWORD(wParam));
  return 0;
}

LRESULT MainWindow::onEnableBox(HWND hwnd, WPARAM wParam, LPARAM lParam, void* self) {
  MainForm& form = static_cast<MainWindow*>(self)->form_;
  if (HIWORD(wParam) == BN_CLICKED) form.enableEditors(form.enableBox->getState());
  return 0;
}

LRESULT MainWindow::onSelector(HWND hwnd, WPARAM wParam, LPARAM lParam, void* self) {
  if (HIWORD(wParam) != CBN_SELENDOK) return 0;
  MainWindow* window = static_cast<MainWindow*>(self);
  window->selectSetting(window->form_.nameCombo->getSelectedIndex());
  return 0;
}
