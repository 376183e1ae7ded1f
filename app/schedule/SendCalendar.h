#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "delivery/Journal.h"
#include "platform/LocalTime.h"
#include "schedule/NextSend.h"

class SettingsStore;

// One send of the plan: an occurrence of a setting at its time, or a
// pending retry of one.
struct PlannedSend {
  enum State {
    Planned,    // 予定
    Skipped,    // スキップ (the user's mark)
    SentEarly,  // sent ahead of its time (今すぐ送信)
    Moved,      // 前の営業日へ移動 / 次の営業日へ移動 (its holiday rule)
    Retry,      // 再試行 n 回目
    TooLate,    // 遅れの上限で送信しない (a retry past the setting's limit)
  };
  LocalTime when{};  // when it goes (would have gone), with its weekday
  LocalTime due{};   // the occurrence it is: what a mark names; `when` but for a retry or a move
  int slot = 0;
  int timeIndex = 0;
  State state = Planned;
  std::string subject;    // Shift_JIS, the dates filled in for `due`
  int attachments = 0;    // files it carries
  LocalTime movedFrom{};  // Moved: the day it was due
  bool movedEarlier = false;
  std::string holiday;    // Moved: the name of the day off it left (Shift_JIS), or ""
  int attempt = 0;        // Retry: the attempt to come
};

// What the saved settings send over a span of days, seen from one moment:
// the occurrences by their rules, the user's marks and the pending retries.
// Worked out with the scheduler's own day test, so it cannot disagree with
// what the scheduler does.
class SendCalendar {
 public:
  SendCalendar(const SettingsStore& store, const std::vector<JournalRetry>& retries,
               const LocalTime& now);

  // The sends from `firstDate` to `lastDate` (yyyymmdd, inclusive), in the
  // order they go (slot, then send time, on a tie); nothing before `now`.
  std::vector<PlannedSend> between(int32_t firstDate, int32_t lastDate) const;
  // Bit d-1: day d of the month has at least one send that goes.
  uint32_t busyDays(int year, int month) const;
  // The names of the days off on `date`: the law's holiday (its name), a
  // company holiday ("会社の休日"), and the added ones ("休日"); empty for a
  // working day.
  std::vector<std::string> holidayNames(int32_t date) const;
  // The settings that never send, with why (NextSend's reason), by slot.
  std::vector<std::pair<int, NextSend::Reason>> neverSending() const;
};
