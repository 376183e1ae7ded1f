#pragma once
// What the main window tells about the next sends: the tray tip, the list
// box of the "送信予定" command and the warning after saving a setting that
// never sends. All of it from the saved settings, as the scheduler sees them.

#include <windows.h>

class Clock;
class MessageBoxes;
class QorTasktrayOwner;
class SettingsStore;

class SendPlanPresenter {
 public:
  SendPlanPresenter(QorTasktrayOwner& tray, const SettingsStore& store, const Clock& clock,
                    MessageBoxes& boxes);
  SendPlanPresenter(const SendPlanPresenter&) = delete;
  SendPlanPresenter& operator=(const SendPlanPresenter&) = delete;

  // After a scheduler run or a save: the tip shows the next mail.
  void refresh();
  // One information box listing every enabled or named setting.
  void showList(HWND owner);
  // After `slot` was saved: one warning box when it is enabled but will
  // never send.
  void warnIfNeverSends(HWND owner, int slot);

 private:
  QorTasktrayOwner& tray_;
  const SettingsStore& store_;
  const Clock& clock_;
  MessageBoxes& boxes_;
};
