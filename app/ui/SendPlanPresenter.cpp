#include "SendPlanPresenter.h"

#include <string>

#include "Clock.h"
#include "MailSetting.h"
#include "MessageBoxes.h"
#include "QorTasktrayOwner.h"
#include "SendPlan.h"
#include "SettingsStore.h"

SendPlanPresenter::SendPlanPresenter(QorTasktrayOwner& tray, const SettingsStore& store,
                                     const Clock& clock, MessageBoxes& boxes)
    : tray_(tray), store_(store), clock_(clock), boxes_(boxes) {}

void SendPlanPresenter::refresh() {
  const SendPlan plan(store_, clock_.now());
  tray_.setNotifyTip(plan.tipText().c_str());
}

void SendPlanPresenter::showList(HWND owner) {
  const SendPlan plan(store_, clock_.now());
  boxes_.show(owner, plan.listText().c_str(), SettingsStore::Caption,
              MessageBoxes::Ok | MessageBoxes::IconInformation);
}

void SendPlanPresenter::warnIfNeverSends(HWND owner, int slot) {
  const MailSetting* saved = store_.snapshotSlot(slot);
  if (!saved || !saved->isEnabled()) return;
  const NextSend next = NextSend::find(*saved, clock_.now());
  if (next.sends()) return;
  boxes_.show(owner, SendPlan::warningText(next.reason).c_str(), SettingsStore::Caption,
              MessageBoxes::Ok | MessageBoxes::IconExclamation);
}
