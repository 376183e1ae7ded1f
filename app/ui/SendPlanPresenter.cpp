#include "ui/SendPlanPresenter.h"

#include <string>

#include "platform/ActivityLog.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "res/resource.h"
#include "schedule/BusinessCalendar.h"
#include "schedule/RetryPlan.h"
#include "schedule/SendPlan.h"
#include "settings/MailSetting.h"
#include "settings/SettingsStore.h"
#include "QorTasktrayOwner.h"

SendPlanPresenter::SendPlanPresenter(QorTasktrayOwner& tray, const SettingsStore& store,
                                     const Clock& clock, MessageBoxes& boxes, ActivityLog& log)
    : tray_(tray), store_(store), clock_(clock), boxes_(boxes), log_(log) {}

std::string SendPlanPresenter::refresh() {
  const LocalTime now = clock_.now();
  SendPlan plan(store_, now);
  if (retries_) plan.addRetries(*retries_);

  const HWND window = tray_.getHwnd();
  const int slot = plan.earliestSlot();
  LocalTime retry{};
  const bool retrying = plan.firstRetry(&retry);
  if (slot < 0 && !retrying) {
    KillTimer(window, IDT_NEXT_SEND);
    wake_ = Wake();
    return plan.tipText();
  }
  // IDT_SCHEDULE goes on as before: it catches every minute should this wait
  // go wrong (the clock moved), and the next run arms this one again from
  // the time it reads.
  wake_.armed = true;
  wake_.due = slot >= 0 ? plan.next(slot).when : retry;
  if (retrying && RetryPlan::minutesOf(retry) < RetryPlan::minutesOf(wake_.due)) {
    // One already due waits for a run still out: the next minute.
    wake_.due = RetryPlan::minutesOf(retry) > RetryPlan::minutesOf(now)
                    ? retry
                    : RetryPlan::timeOf(RetryPlan::minutesOf(now) + 1);
  }
  wake_.waitMs = SendPlan::waitMs(now, wake_.due);
  SetTimer(window, IDT_NEXT_SEND, wake_.waitMs, nullptr);  // replaces the earlier wait
  log_.write(9, "next send %4d/%02d/%02d %02d:%02d", wake_.due.year, wake_.due.month, wake_.due.day,
             wake_.due.hour, wake_.due.minute);
  return plan.tipText();
}

void SendPlanPresenter::warnIfNeverSends(HWND owner, int slot) {
  const MailSetting* saved = store_.snapshotSlot(slot);
  if (!saved || !saved->isEnabled()) return;
  const NextSend next =
      NextSend::find(*saved, clock_.now(), BusinessCalendar(store_.businessDays()));
  if (next.sends()) return;
  boxes_.show(owner, SendPlan::warningText(next.reason).c_str(), SettingsStore::Caption,
              MessageBoxes::Ok | MessageBoxes::IconExclamation);
}
