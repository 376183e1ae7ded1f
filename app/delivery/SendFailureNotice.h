#pragma once

#include <cstddef>
#include <string>

#include "delivery/SendFailureList.h"

// What the user is told about mails that could not be sent: the balloon
// after a run and the tray tip until the log is opened (Shift_JIS).
class SendFailureNotice {
 public:
  static constexpr const char* Title = "送信に失敗しました";
  // What the balloon's text field holds, without its terminator.
  static constexpr size_t BalloonLimit = 255;
  // What the tip field holds, without its terminator.
  static constexpr size_t TipLimit = 63;

  // "<name> <MM/DD hh:mm>: <reason>".
  static std::string line(const SendFailureList::Entry& entry);
  // One line per failure, as many whole lines as fit in `limit` bytes, then
  // "ほか %d 件" for the rest. A single line too long for the field is cut at
  // a whole character. Empty when nothing failed.
  static std::string balloonText(const SendFailureList& failures, size_t limit = BalloonLimit);
  // The tip with its second line replaced by "送信失敗 %d 件" while failures
  // are unseen; the next-send tip unchanged when there are none. Cut at a
  // whole character to `limit` bytes.
  static std::string tipText(const std::string& nextSendTip, int unseenFailures,
                             size_t limit = TipLimit);
};
