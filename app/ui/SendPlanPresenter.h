#pragma once
// What the main window tells and does about the next sends: the tray tip,
// the warning after saving a setting that never sends, and timer 1031 that
// wakes the scheduler in the minute the next mail is due. All of it from the
// saved settings, as the scheduler sees them. The 送信予定 window is
// SendPlanWindow.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "delivery/Journal.h"
#include "platform/LocalTime.h"

class ActivityLog;
class Clock;
class MessageBoxes;
class QorTasktrayOwner;
class SettingsStore;

class SendPlanPresenter {
 public:
  // What timer 1031 was last armed for.
  struct Wake {
    bool armed = false;
    LocalTime due{};      // the occurrence waited for
    uint32_t waitMs = 0;  // the timer's period, at most an hour
  };

  SendPlanPresenter(QorTasktrayOwner& tray, const SettingsStore& store, const Clock& clock,
                    MessageBoxes& boxes, ActivityLog& log);
  SendPlanPresenter(const SendPlanPresenter&) = delete;
  SendPlanPresenter& operator=(const SendPlanPresenter&) = delete;

  // After start-up, a scheduler run or a save: the tray owner's one-shot
  // timer IDT_NEXT_SEND is armed for the first second of the next mail's
  // minute (stopped when nothing will send). The owner's timer handler stops
  // it and runs the scheduler, whose run arms it again. Returns the tip that
  // tells the next mail; the owner shows it unless failures come first.
  std::string refresh();
  // The scheduler's pending retries (null: none): listed, and woken for.
  void useRetries(const std::vector<JournalRetry>* retries) { retries_ = retries; }
  const Wake& wake() const { return wake_; }
  // After `slot` was saved: one warning box when it is enabled but will
  // never send.
  void warnIfNeverSends(HWND owner, int slot);

 private:
  QorTasktrayOwner& tray_;
  const SettingsStore& store_;
  const Clock& clock_;
  MessageBoxes& boxes_;
  ActivityLog& log_;
  Wake wake_;
  const std::vector<JournalRetry>* retries_ = nullptr;
};
