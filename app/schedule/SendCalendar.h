#pragma once

#include <cstdint>
#include <string>
#include <utility>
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
    TooLate,    // 遅れの上限で送信しない (a retry past the setting's limit,
                // or past a day after it was due: given up)
  };
  LocalTime when{};  // when it goes (would have gone), with its weekday
  // The occurrence it is, as a mark names it and as the scheduler hands it
  // over: the day it goes on, moved or not, with its send time. `when` but
  // for a retry.
  LocalTime due{};
  int slot = 0;
  int timeIndex = 0;
  State state = Planned;
  std::string subject;    // Shift_JIS, the dates filled in for `due`
  int attachments = 0;    // files it carries
  LocalTime movedFrom{};  // moved by its holiday rule (also when marked): the day it was due
  bool movedEarlier = false;
  std::string holiday;  // moved: the name of the day off it left (Shift_JIS), or ""
  int attempt = 0;      // Retry, TooLate of a retry: the attempt to come
};

// What the saved settings send over a span of days, seen from one moment:
// the occurrences by their rules, the user's marks and the pending retries.
// Worked out with the scheduler's own day test, so it cannot disagree with
// what the scheduler does. It reads the store (snapshot, business days,
// marks) when asked, so the store must outlive it; `now` and the retries
// are those it was made with.
class SendCalendar {
 public:
  // The name of a company holiday, of a day the user added, of 12/29-1/3.
  static constexpr const char* CompanyHolidayName = "会社の休日";
  static constexpr const char* AddedHolidayName = "休日";
  static constexpr const char* YearEndName = "年末年始";

  SendCalendar(const SettingsStore& store, const std::vector<JournalRetry>& retries,
               const LocalTime& now);

  // The sends from `firstDate` to `lastDate` (yyyymmdd, inclusive), in the
  // order they go: by minute, then a retry before an occurrence (a run
  // sends its retries first), then slot and send time. Nothing at or before
  // the minute of `now`: a retry already due is shown in the minute after
  // it. Retries the scheduler would drop (a setting changed or disabled
  // since) are left out; one whose occurrence was skipped is Skipped.
  std::vector<PlannedSend> between(int32_t firstDate, int32_t lastDate) const;
  // Bit d-1: day d of the month has at least one send that goes (Planned,
  // Moved or Retry).
  uint32_t busyDays(int year, int month) const;
  // The names of the days off on `date` as the calendar counts them: the
  // law's holiday (its name; "休日" for a substitute or citizens' holiday),
  // 年末年始, a company holiday ("会社の休日"), an added one ("休日").
  // Empty for a working day and for a weekend, which has no name.
  std::vector<std::string> holidayNames(int32_t date) const;
  // The settings enabled or named that never send, with why (NextSend's
  // reason, the marks passed over), by slot.
  std::vector<std::pair<int, NextSend::Reason>> neverSending() const;

 private:
  void collect(int32_t firstDate, int32_t lastDate, bool withSubjects,
               std::vector<PlannedSend>& out) const;

  const SettingsStore& store_;
  std::vector<JournalRetry> retries_;
  LocalTime now_;
};
