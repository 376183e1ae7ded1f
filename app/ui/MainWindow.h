#pragma once
// The program's top-level window: the form that edits one of the twenty mail
// settings, the menu bar, the tray icon (TrayIcon), every command, and the
// timer that runs the scheduler; the sending itself is SendingHost's.

#include <windows.h>

#include <memory>
#include <string>

#include "platform/ActivityLog.h"
#include "platform/CancelFlag.h"
#include "res/resource.h"
#include "settings/SettingsStore.h"
#include "ui/MainForm.h"
#include "ui/MainWindowServices.h"
#include "ui/SendPlanPresenter.h"
#include "ui/SendingHost.h"
#include "ui/SettingsDialogHost.h"
#include "ui/TrayIcon.h"
#include "ui/WindowLook.h"
#include "QorTasktrayOwner.h"

class Autostart;
class Scheduler;
class SendFailureNotifier;
class SendPlanWindow;
struct SendJob;

// Posted by the worker when a job came home; the job waits in a queue.
const UINT WM_SEND_FINISHED = WM_APP + 26;

class MainWindow : public QorTasktrayOwner, public SettingsDialogHost {
 public:
  MainWindow(HWND owner, HINSTANCE instance, const MainWindowServices& services);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The form, menu bar and tray icon; 0, or -1 when set-up stopped early.
  int buildForm(HINSTANCE instance);
  // Loads the save file (or runs the first-start setup), arms the timer and
  // shows slot 0; 0, or -1 when the program cannot go on.
  int startUp(HINSTANCE instance);

  LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                        int* handled) override;

  // Form and slots.
  void showSetting(int index);
  bool commitForm();
  bool validateSchedule();
  bool validateAddressing();
  bool saveFromForm(bool hide);
  bool confirmExit(bool ask);
  void showSettingName(int index);

  // Commands.
  void selectSetting(int index);
  void okCommand();
  void saveCommand();
  void cancelCommand();
  void clearCommand();
  void submitCommand();
  void addAttachmentsCommand();
  // Warns after a save when a file the setting attaches is not there now.
  void warnIfAttachmentsMissing(const MailSetting& setting);
  void newList();
  void restoreSavedList();
  void exitCommand();
  void openLog();
  // The user's guide beside the program, through the shell; a box says
  // where it was looked for when it is not there.
  void openManual();
  void serverSettings();
  void versionInfo();
  void restoreWindow();
  // Deletes the Run value when it names this program, else writes it.
  void autostartCommand();
  // Ticks the autostart item of a menu about to open as the registry says.
  void showAutostartState(HMENU menu);
  // Opens the 送信予定 window, or brings the open one to the front.
  void sendPlanCommand();
  // The open 送信予定 window, or null.
  SendPlanWindow* planWindow() const;
  // Tab, Enter and Esc of the 送信予定 window, for the message loop; true
  // when the message was handled.
  bool handleDialogMessage(MSG& message);
  // F1 in the main window or any of its controls opens the guide, for the
  // message loop; true when the message was handled.
  bool handleShortcut(const MSG& message);
  // The 休日 dialog; the next send is worked out again after OK.
  void businessDaysCommand();

  int saveProfile() override { return store_.saveProfile(); }
  // Stops timer 1030 and arms it again with the profile's check interval;
  // timer 1031 is armed anew for the next send.
  void armTimer() override;
  const SendPlanPresenter& sendPlan() const { return *sendPlan_; }

  int currentIndex = 0;
  SettingsStore& store() { return store_; }
  Profile& profile() override { return store_.profile(); }
  void logMessage(int level, const char* text) override;
  MessageBoxes& messageBoxes() override { return services_.messageBoxes; }
  HWND dialogOwner() override { return getHwnd(); }
  CredentialStore& credentials() override { return services_.credentials; }
  void dropCachedSignIns() override;
  MainForm& form() { return form_; }
  const std::string& logFilePath() const { return logFilePath_; }
  const std::string& saveFilePath() const { return store_.saveFilePath(); }
  HICON icon() const { return look_->bigIcon(); }
  // Failures of scheduled sends since the log was last opened.
  int unseenFailures() const;
  const Scheduler& scheduler() const { return sending_.scheduler(); }

  // Cuts what is being sent short for the reason, stops the worker and
  // takes home every job, so that the next start sends what was cut. Before
  // the window goes; idempotent.
  void stopSending(CancelFlag::Reason reason);

 protected:
  LRESULT wm_close(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
  LRESULT wm_timer(HWND hwnd, WPARAM wParam, LPARAM lParam) override;

 private:
  static LRESULT onCommand(HWND hwnd, WPARAM wParam, LPARAM lParam, void* self);
  static LRESULT onEnableBox(HWND hwnd, WPARAM wParam, LPARAM lParam, void* self);
  static LRESULT onSelector(HWND hwnd, WPARAM wParam, LPARAM lParam, void* self);
  static LRESULT onButton(HWND hwnd, WPARAM wParam, LPARAM lParam, void* self);

  // Menu and tray commands arrive at the window, button clicks at the
  // buttons' own handlers: two sets of ids, one switch each.
  void runMenuCommand(int id);
  void runButtonCommand(int id);
  int ask(const char* text, unsigned type);
  // One scheduler run; the next sends shown follow it.
  int checkSchedule(bool startUp);
  // Reads the journal for the first run; one that is there but cannot be
  // read gets a box with the system's reason, to try again or to end (false).
  bool journalReadable();
  // Shows a check's message, if any; true when there is none.
  bool passes(const char* error);
  // A disabled setting is kept as typed; an enabled one must pass both checks.
  bool formPassesChecks();
  void refreshAllNames();
  // The wake-up for the next send and the tray tip (the next send, or the
  // failures not yet seen), and the 送信予定 window when it is open.
  void refreshTip();
  void refreshNextSendTip();
  HMENU createMenuBar();
  // The window moved to another DPI: new fonts for the form, new icons.
  void applyDpi(int dpi);
  void showWindowIcons();
  // Runs the server settings dialog modally; its result (1 after OK).
  int runServerSettings(HINSTANCE instance);
  void jobCameHome(SendJob& job);
  LRESULT powerBroadcast(WPARAM event);

  MainWindowServices services_;
  // Open from construction to destruction; the store, the scheduler and the
  // sender write through it.
  ActivityLog log_;
  SettingsStore store_;
  // The journal, the worker and the scheduler. The jobs write to the log and
  // the store, so it comes after them and goes before them.
  SendingHost sending_;
  std::unique_ptr<Autostart> autostart_;
  std::unique_ptr<SendPlanPresenter> sendPlan_;
  std::unique_ptr<SendFailureNotifier> failureNotifier_;
  // Goes before the store and the scheduler it works on; its size is saved
  // as it closes.
  std::unique_ptr<SendPlanWindow> planWindow_;
  // Fonts and icons at the window's DPI; the set before the last change of
  // DPI lives on until the next one, so no control is left holding a
  // deleted font while its WM_SETFONT is still on its way.
  std::unique_ptr<WindowLook> look_;
  std::unique_ptr<WindowLook> previousLook_;
  TrayIcon tray_{*this};
  std::string logFilePath_;
  std::string manualPath_;
  MainForm form_;
};
