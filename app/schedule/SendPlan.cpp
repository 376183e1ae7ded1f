/*
 * Builds, for each slot, an entry holding its enabled flag, name, the next send from NextSend and
 * the subject as it will go, and tracks which slot sends first. addRetries then lays the earliest
 * pending retry of each slot over those entries. listText and tipText format the entries as
 * Shift_JIS text, and waitMs works out how long a timer should wait.
 */
#include "schedule/SendPlan.h"

#include "schedule/RetryPlan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/ShiftJis.h"
#include "schedule/BusinessCalendar.h"
#include "schedule/DateText.h"
#include "schedule/ScheduleCalendar.h"
#include "settings/MailSetting.h"
#include "settings/SettingsStore.h"
#include "ZendrikVersion.h"

// entries_ is indexed by the store's slot numbers, so both counts must match.
static_assert(SendPlan::SlotCount == SettingsStore::SlotCount, "one entry per slot");

namespace {

const char kProduct[] = ZENDRIK_PRODUCT;

bool sameDate(const LocalTime& a, const LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

SendPlan::SendPlan(const SettingsStore& store, const LocalTime& now) {
  // A missing slot is read as a default-constructed setting.
  const MailSetting empty;
  const BusinessCalendar calendar(store.businessDays());
  for (int i = 0; i < SlotCount; ++i) {
    const MailSetting* saved = store.snapshotSlot(i);
    const MailSetting& setting = saved ? *saved : empty;
    Entry& entry = entries_[i];
    entry.enabled = setting.isEnabled();
    entry.name = setting.nameText();
    entry.next = NextSend::find(setting, now, calendar, store.marks(), i);
    // A subject with dates in it is shown as it will go.
    const std::string subject(setting.subject, strnlen(setting.subject, sizeof setting.subject));
    if (entry.next.sends()) {
      const std::string filled =
          DateText::expand(subject, DateText::ShiftJis, entry.next.when, calendar);
      // The expanded subject is kept only when expansion changed it, so listText adds a subject
      // line only for subjects with dates.
      if (filled != subject) entry.subject = filled;
    }
    // earliest_ moves only when the new entry's next send is before the current earliest one.
    if (entry.next.sends() && (earliest_ < 0 || entry.next.before(entries_[earliest_].next)))
      earliest_ = i;
  }
}

void SendPlan::addRetries(const std::vector<JournalRetry>& retries) {
  for (const JournalRetry& retry : retries) {
    // Slots out of range are ignored.
    if (retry.slot < 0 || retry.slot >= SlotCount) continue;
    Entry& entry = entries_[retry.slot];
    // A retry no earlier than the one already held is skipped, so each slot keeps its earliest.
    if (entry.retrying && RetryPlan::minutesOf(entry.retryAt) <= RetryPlan::minutesOf(retry.next))
      continue;
    entry.retrying = true;
    entry.retryAt = retry.next;
    entry.attempt = retry.attempts + 1;
  }
}

bool SendPlan::firstRetry(LocalTime* when) const {
  bool found = false;
  for (const Entry& entry : entries_) {
    if (!entry.retrying) continue;
    // *when is only compared after a first retry has been stored, so the caller's initial value is
    // never read.
    if (!found || RetryPlan::minutesOf(entry.retryAt) < RetryPlan::minutesOf(*when))
      *when = entry.retryAt;
    found = true;
  }
  return found;
}

std::string SendPlan::listText() const {
  bool anyEnabled = false;
  for (const Entry& entry : entries_) anyEnabled = anyEnabled || entry.enabled;
  if (!anyEnabled) return "有効な設定はありません";

  std::string text;
  for (int i = 0; i < SlotCount; ++i) {
    const Entry& entry = entries_[i];
    // The same filter as neverSending: disabled settings without a name are left out.
    if (!entry.enabled && entry.name.empty()) continue;
    char line[256];
    if (entry.next.sends()) {
      const LocalTime& when = entry.next.when;
      // snprintf cuts a long name to the 256-byte buffer.
      std::snprintf(line, sizeof line, "%d. %s  次回 %4d/%02d/%02d(%s) %02d:%02d", i + 1,
                    entry.name.c_str(), when.year, when.month, when.day,
                    NextSend::weekdayText(when.dayOfWeek), when.hour, when.minute);
      if (entry.next.moved) {
        // The day it was due, so a mail a day early or late is not taken for
        // a fault of the schedule.
        const LocalTime& from = entry.next.movedFrom;
        // Compared as yyyymmdd numbers.
        const bool earlier = from.year * 10000 + from.month * 100 + from.day >
                             when.year * 10000 + when.month * 100 + when.day;
        char reason[96];
        std::snprintf(reason, sizeof reason, "（%d/%d 休日のため%s）", from.month, from.day,
                      earlier ? "前の営業日" : "次の営業日");
        // Appended only as far as the remaining space allows.
        std::strncat(line, reason, sizeof line - std::strlen(line) - 1);
      }
    } else {
      std::snprintf(line, sizeof line, "%d. %s  送信されません（%s）", i + 1, entry.name.c_str(),
                    NextSend::reasonText(entry.next.reason));
    }
    if (!text.empty()) text += '\n';
    text += line;
    if (entry.retrying) {
      // The retry goes on the same line as the next send.
      std::snprintf(line, sizeof line, "  再試行 %02d:%02d（%d 回目）", entry.retryAt.hour,
                    entry.retryAt.minute, entry.attempt);
      text += line;
    }
    if (!entry.subject.empty()) text += "\n    件名: " + entry.subject;
  }
  return text;
}

std::string SendPlan::tipText() const {
  std::string tip = kProduct;
  if (earliest_ < 0) return tip;
  const Entry& entry = entries_[earliest_];
  const LocalTime& when = entry.next.when;
  char line[96];
  std::snprintf(line, sizeof line, "\n次回 %02d/%02d %02d:%02d", when.month, when.day, when.hour,
                when.minute);
  tip += line;
  if (!entry.name.empty()) tip += ' ' + entry.name;
  // The cut is moved back to a character boundary so a two-byte character is never split at
  // TipLimit.
  tip.resize(shiftJisBoundary(tip.c_str(), std::min(tip.size(), TipLimit)));
  return tip;
}

std::string SendPlan::warningText(NextSend::Reason reason) {
  return std::string("この設定は送信されません（") + NextSend::reasonText(reason) + "）";
}

// Example: now 23:50:30.000 and due 00:05 the next day gives minutes = 1440 + 5 - 1430 = 15, so
// the wait is 900000 - 30000 = 870000 ms.
uint32_t SendPlan::waitMs(const LocalTime& now, const LocalTime& due) {
  int dayOffset;
  if (sameDate(now, due)) {
    dayOffset = 0;
  } else {
    LocalTime tomorrow = now;
    ScheduleCalendar::advanceDay(tomorrow);
    // Anything later than tomorrow is more than a day away.
    if (!sameDate(tomorrow, due)) return MaxWaitMs;
    dayOffset = 1;
  }
  const int64_t minutes =
      int64_t(dayOffset) * 1440 + due.hour * 60 + due.minute - (now.hour * 60 + now.minute);
  const int64_t wait = minutes * 60000 - now.second * 1000 - now.milliseconds;
  // A due minute already reached or passed waits 0.
  if (wait <= 0) return 0;
  return wait > int64_t(MaxWaitMs) ? MaxWaitMs : uint32_t(wait);
}
