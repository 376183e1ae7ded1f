#pragma once
// Tells the user about mails the scheduler could not send: one balloon at
// the tray icon after a run with failures, and their count in the tray tip
// until the log is opened. Never a modal box: the program runs unattended
// and nobody may be there to close one.

#include <string>

class QorTasktrayOwner;
class SendFailureList;

class SendFailureNotifier {
 public:
  // `nextSendTip`: the tip to show while no failure is unseen.
  SendFailureNotifier(QorTasktrayOwner& tray, std::string nextSendTip);
  SendFailureNotifier(const SendFailureNotifier&) = delete;
  SendFailureNotifier& operator=(const SendFailureNotifier&) = delete;

  // After every scheduler run, the start-up run included.
  void runEnded(const SendFailureList& failures);
  // The user opened the log: what failed so far counts as seen.
  void logOpened();
  // A new tip for the time without unseen failures.
  void setNextSendTip(const std::string& tip);

  // Failures since the log was last opened (from zero at each start).
  int unseenFailures() const { return unseen_; }

 private:
  void showTip();

  QorTasktrayOwner& tray_;
  std::string nextSendTip_;
  int unseen_ = 0;
};
