/*
 * Turns SendCalendar's plans into the window's texts: rows for a day or for SpanDays days, a
 * heading with the day's holiday names, lines for settings that never send, and state labels with
 * the actions allowed on each send.
 */
#include "schedule/SendPlanView.h"

#include <cstdio>

#include "schedule/NextSend.h"
#include "schedule/ScheduleCalendar.h"
#include "settings/MailSetting.h"
#include "settings/SettingsStore.h"

namespace {

int32_t dateNumber(const LocalTime& t) { return t.year * 10000 + t.month * 100 + t.day; }

LocalTime dayOf(int32_t date) {
  LocalTime t{};
  t.year = static_cast<uint16_t>(date / 10000);
  t.month = static_cast<uint16_t>(date / 100 % 100);
  t.day = static_cast<uint16_t>(date % 100);
  return ScheduleCalendar::withWeekday(t);
}

std::string dayText(const LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d(%s)", t.year, t.month, t.day,
                NextSend::weekdayText(t.dayOfWeek));
  return text;
}

std::string settingText(const SettingsStore& store, int slot) {
  const MailSetting* setting = store.snapshotSlot(slot);
  return std::to_string(slot + 1) + ". " + (setting ? setting->nameText() : std::string());
}

}  // namespace

SendPlanView::SendPlanView(const SettingsStore& store, const std::vector<JournalRetry>& retries,
                           const LocalTime& now)
    : store_(store), calendar_(store, retries, now), now_(now) {}

int32_t SendPlanView::today() const { return dateNumber(now_); }

std::vector<SendPlanView::Row> SendPlanView::rows(int32_t date) const {
  int32_t first = date, last = date;
  if (date == 0) {
    first = today();
    LocalTime end = ScheduleCalendar::withWeekday(now_);
    // Advancing SpanDays-1 times makes the span SpanDays days inclusive, today and then 29 more.
    for (int i = 1; i < SpanDays; ++i) ScheduleCalendar::advanceDay(end);
    last = dateNumber(end);
  }
  std::vector<Row> rows;
  for (PlannedSend& send : calendar_.between(first, last)) {
    Row row;
    char when[16];
    std::snprintf(when, sizeof when, " %02d:%02d", send.when.hour, send.when.minute);
    // The weekday is filled in again before formatting.
    row.when = dayText(ScheduleCalendar::withWeekday(send.when)) + when;
    row.setting = settingText(store_, send.slot);
    row.subject = send.subject;
    // The attachment column stays empty when there are none.
    if (send.attachments > 0) row.attachments = std::to_string(send.attachments);
    row.state = stateText(send);
    row.send = std::move(send);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string SendPlanView::heading(int32_t date, bool empty) const {
  std::string text;
  if (date == 0) {
    text = dayText(ScheduleCalendar::withWeekday(now_)) + " から " + std::to_string(SpanDays) +
           " 日間";
  } else {
    text = dayText(dayOf(date));
    const std::vector<std::string> names = calendar_.holidayNames(date);
    // The first name carries the holiday label and the rest are joined after it.
    for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "　休日: " : "、") + names[i];
  }
  if (empty) text += "　送信予定はありません";
  return text;
}

std::vector<std::string> SendPlanView::neverSending() const {
  std::vector<std::string> lines;
  for (const auto& never : calendar_.neverSending()) {
    lines.push_back(settingText(store_, never.first) + "  送信されません（" +
                    NextSend::reasonText(never.second) + "）");
  }
  return lines;
}

std::string SendPlanView::stateText(const PlannedSend& send) {
  switch (send.state) {
    case PlannedSend::Planned: return "予定";
    case PlannedSend::Skipped: return "スキップ";
    case PlannedSend::SentEarly: return "送信済み（早め）";
    case PlannedSend::Moved: {
      // The day it left, named: a day off of the calendar, else the weekend.
      const LocalTime from = ScheduleCalendar::withWeekday(send.movedFrom);
      std::string why = send.holiday;
      if (why.empty()) {
        // Without a calendar name, a day of week 0 or 6 is named by its weekday, and any other day
        // by the added holiday name.
        why = from.dayOfWeek == 0 || from.dayOfWeek == 6
                  ? std::string(NextSend::weekdayText(from.dayOfWeek)) + "曜日"
                  : std::string(SendCalendar::AddedHolidayName);
      }
      char text[128];
      std::snprintf(text, sizeof text, "%sの営業日へ移動（%d/%d %s）",
                    send.movedEarlier ? "前" : "次", from.month, from.day, why.c_str());
      return text;
    }
    case PlannedSend::Retry: return "再試行 " + std::to_string(send.attempt) + " 回目";
    case PlannedSend::TooLate: return "遅れの上限で送信しない";
  }
  // Reached only for a value outside the enum, which gets an empty label.
  return "";
}

bool SendPlanView::canSkip(const PlannedSend& send) {
  // The same states that busyDays counts as going.
  return send.state == PlannedSend::Planned || send.state == PlannedSend::Moved ||
         send.state == PlannedSend::Retry;
}

bool SendPlanView::canUndoSkip(const PlannedSend& send) {
  return send.state == PlannedSend::Skipped;
}

bool SendPlanView::canSendEarly(const PlannedSend& send) {
  // A retry's occurrence is past its time: it goes as the queue decides.
  return send.attempt == 0 &&
         (send.state == PlannedSend::Planned || send.state == PlannedSend::Moved ||
          send.state == PlannedSend::Skipped);
}
