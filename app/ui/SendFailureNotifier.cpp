/*
 * Tracks scheduler failures for the tray: a run with failures shows one warning balloon and adds
 * to the unseen count, opening the log sets it to zero, and each change rebuilds the tip from the
 * next-send text and that count.
 */
#include "ui/SendFailureNotifier.h"

#include <windows.h>
#include <shellapi.h>

#include <utility>

#include "delivery/SendFailureList.h"
#include "delivery/SendFailureNotice.h"
#include "QorTasktrayOwner.h"

SendFailureNotifier::SendFailureNotifier(QorTasktrayOwner& tray, std::string nextSendTip)
    : tray_(tray), nextSendTip_(std::move(nextSendTip)) {}

void SendFailureNotifier::runEnded(const SendFailureList& failures) {
  if (failures.count() == 0) return;
  tray_.showBalloon(SendFailureNotice::Title, SendFailureNotice::balloonText(failures).c_str(),
                    NIIF_WARNING);
  unseen_ += failures.count();
  showTip();
}

void SendFailureNotifier::logOpened() {
  // With no unseen failures the tip is already the plain next-send tip, so it is left as it is.
  if (unseen_ == 0) return;
  unseen_ = 0;
  showTip();
}

void SendFailureNotifier::setNextSendTip(const std::string& tip) {
  nextSendTip_ = tip;
  showTip();
}

void SendFailureNotifier::showTip() {
  tray_.setNotifyTip(SendFailureNotice::tipText(nextSendTip_, unseen_).c_str());
}
