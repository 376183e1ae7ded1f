#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "delivery/Journal.h"
#include "platform/LocalTime.h"
#include "schedule/SendCalendar.h"

class SettingsStore;

// What the send plan window shows, seen from one moment: the sends of a day
// or of the days ahead as the rows of its list, the line above the list,
// the settings that never send and the month calendar's bold days. Texts in
// Shift_JIS. Reads the store when asked, so the store must outlive it.
class SendPlanView {
 public:
  // The days listed while no day is chosen, today the first.
  static constexpr int SpanDays = 30;

  struct Row {
    // The list's columns: 日時, 設定, 件名, 添付, 状態.
    std::string when, setting, subject, attachments, state;
    PlannedSend send;
  };

  SendPlanView(const SettingsStore& store, const std::vector<JournalRetry>& retries,
               const LocalTime& now);

  // The sends of `date` (yyyymmdd), or of the SpanDays days from today
  // when it is 0, in the order they go.
  std::vector<Row> rows(int32_t date) const;
  // Above the list: the day chosen with the names of its days off, or the
  // span; "送信予定はありません" when `empty`.
  std::string heading(int32_t date, bool empty) const;
  // "n. 名前  送信されません（理由）" for each setting that never sends.
  std::vector<std::string> neverSending() const;
  // Bit d-1: day d of the month has a send that goes.
  uint32_t busyDays(int year, int month) const { return calendar_.busyDays(year, month); }
  // yyyymmdd of `now`.
  int32_t today() const;

  static std::string stateText(const PlannedSend& send);
  // What the user may do with one send: skip it (one that would go), take
  // the skip back, send it now (an occurrence not yet sent, skipped or not).
  static bool canSkip(const PlannedSend& send);
  static bool canUndoSkip(const PlannedSend& send);
  static bool canSendEarly(const PlannedSend& send);
  // The occurrence's send time as a mark names it, hhmm.
  static int32_t markTime(const PlannedSend& send) { return send.due.hour * 100 + send.due.minute; }
  static int32_t markDate(const PlannedSend& send) {
    return send.due.year * 10000 + send.due.month * 100 + send.due.day;
  }

 private:
  const SettingsStore& store_;
  SendCalendar calendar_;
  LocalTime now_;
};
