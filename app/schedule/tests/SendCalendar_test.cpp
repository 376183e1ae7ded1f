#include "schedule/SendCalendar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "delivery/MailSender.h"
#include "platform/ActivityLog.h"
#include "schedule/DueScan.h"
#include "schedule/RetryPlan.h"
#include "schedule/Scheduler.h"
#include "schedule/SendDays.h"
#include "settings/MailSetting.h"
#include "settings/OccurrenceMarks.h"
#include "settings/SettingsStore.h"
#include "testing/InlineMailWorker.h"
#include "testing/ManualClock.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedMessageBoxes.h"
#include "testing/TestLocalTime.h"

namespace {

const uint32_t kAllMonths = 0xFFF;
const uint32_t kAllWeekdays = 0x7F;

uint32_t days(std::initializer_list<int> list) {
  uint32_t mask = 0;
  for (int d : list) mask |= 1u << (d - 1);
  return mask;
}

std::string describe(const PlannedSend& send) {
  static const char* const kStates[] = {"planned", "skipped", "sent early",
                                        "moved",   "retry",   "too late"};
  char line[256];
  std::snprintf(line, sizeof line, "%02d/%02d(%s) %02d:%02d s%d %s", send.when.month, send.when.day,
                NextSend::weekdayText(send.when.dayOfWeek), send.when.hour, send.when.minute,
                send.slot, kStates[send.state]);
  std::string text = line;
  if (send.due.day != send.when.day || send.due.hour != send.when.hour ||
      send.due.minute != send.when.minute) {
    std::snprintf(line, sizeof line, " due %02d/%02d %02d:%02d", send.due.month, send.due.day,
                  send.due.hour, send.due.minute);
    text += line;
  }
  if (send.attempt > 0) text += " #" + std::to_string(send.attempt);
  if (send.movedFrom.year != 0) {
    std::snprintf(line, sizeof line, " from %02d/%02d %s [%s]", send.movedFrom.month,
                  send.movedFrom.day, send.movedEarlier ? "earlier" : "later",
                  send.holiday.c_str());
    text += line;
  }
  text += " " + send.subject;
  if (send.attachments > 0) text += " f" + std::to_string(send.attachments);
  return text;
}

std::vector<std::string> describe(const std::vector<PlannedSend>& sends) {
  std::vector<std::string> lines;
  for (const PlannedSend& send : sends) lines.push_back(describe(send));
  return lines;
}

class SendCalendarTest : public ::testing::Test {
 protected:
  // Twenty empty saved records, as after a save.
  SendCalendarTest() : log(clock), store(files, boxes, log) {
    store.applyProfileDefaults();
    store.setSaveFilePath("zendrik.dat");
    store.fillDefaultSlots();
    store.saveAll();
  }

  MailSetting& saved(int slot, const char* subject, int time) {
    MailSetting& s = *store.snapshotSlot(slot);
    s.flags = MailSetting::Enabled;
    std::snprintf(s.name, sizeof s.name, "slot %d", slot);
    std::snprintf(s.subject, sizeof s.subject, "%s", subject);
    s.sendTimes[0] = time;
    s.monthMask = kAllMonths;
    return s;
  }

  // Every occurrence rule of the plan in March 2026, seen from Monday 3/2
  // 08:30: the days off are the weekends, the law's holidays (3/20 春分の日),
  // the company's 3/10-3/11 and an added 3/25.
  void fillMarch() {
    BusinessDays calendar;
    calendar.companyHolidays = {{20260310, 20260311}};
    calendar.extraHolidays = {20260325};
    store.setBusinessDays(calendar);
    store.profile().retryFailed = 1;

    MailSetting& weekly = saved(0, "週報{m/d}", 900);  // Mondays and Fridays
    weekly.weekMask = 1u << 1 | 1u << 5;
    weekly.holidayRule = SendDays::Skip;
    weekly.startDate = 20260301;
    weekly.endDate = 20260331;
    weekly.attachments = {"C:\\a.xlsx", "C:\\b.pdf"};
    MailSetting& monthly = saved(1, "月次", 1000);
    monthly.dayMask = days({10, 20});
    monthly.holidayRule = SendDays::Previous;
    MailSetting& first = saved(2, "月初", 1200);
    first.dayMask = days({1, 25});
    first.holidayRule = SendDays::Next;
    // Daily, but only on 3/2 (3/1 for slot 5), long before the plan looks.
    const struct {
      int slot;
      const char* subject;
      int time;
      int32_t date;
      int32_t limit;
    } once[] = {{3, "日次", 800, 20260302, 90},
                {4, "遅延", 700, 20260302, 60},
                {5, "古い", 600, 20260301, 0},
                {6, "取消", 730, 20260302, 0}};
    for (const auto& o : once) {
      MailSetting& s = saved(o.slot, o.subject, o.time);
      s.weekMask = kAllWeekdays;
      s.startDate = s.endDate = o.date;
      s.lateLimitMinutes = o.limit;
    }

    OccurrenceMarks marks;
    marks.set({0, 20260309, 900, OccurrenceMarks::Skipped});
    marks.set({0, 20260313, 900, OccurrenceMarks::SentEarly});
    marks.set({2, 20260326, 1200, OccurrenceMarks::Skipped});
    // The day a moved occurrence was due names nothing.
    marks.set({2, 20260301, 1200, OccurrenceMarks::Skipped});
    marks.set({6, 20260302, 730, OccurrenceMarks::Skipped});
    store.setMarks(marks);
  }

  JournalRetry retry(int slot, const LocalTime& due, int attempts, const LocalTime& next) {
    JournalRetry r;
    r.slot = slot;
    r.due = due;
    r.attempts = attempts;
    r.next = next;
    r.firstFailure = due;
    r.setting = RetryPlan::fingerprint(*store.snapshotSlot(slot));
    return r;
  }

  std::vector<JournalRetry> marchRetries() {
    std::vector<JournalRetry> retries = {
        retry(3, at(2026, 3, 2, 8, 0), 1, at(2026, 3, 2, 9, 0)),
        // Already due, so in the next minute: 91 minutes late by then.
        retry(4, at(2026, 3, 2, 7, 0), 1, at(2026, 3, 2, 8, 10)),
        retry(5, at(2026, 3, 1, 6, 0), 1, at(2026, 3, 2, 9, 0)),
        retry(6, at(2026, 3, 2, 7, 30), 2, at(2026, 3, 2, 10, 0)),
    };
    // Slot 5 was changed since it failed: the scheduler drops its retry.
    retries[2].setting = {};
    return retries;
  }

  MemoryFileSystem files;
  ScriptedMessageBoxes boxes;
  ManualClock clock;
  ActivityLog log;
  SettingsStore store;
};

const LocalTime kMarch2 = at(2026, 3, 2, 8, 30);

// A month of sends with every state: a skipped and a sent-early occurrence,
// a day off skipped, moves to the day before and after with the name of the
// day left (the law's, the company's, an added one, a Sunday's none), one
// marked by the day it moved to, retries before the occurrences of their
// minute, one past its late limit, one of a skipped occurrence, and none
// of a setting changed since.
TEST_F(SendCalendarTest, AMonthWithSkipsMovesAndRetries) {
  fillMarch();
  const SendCalendar calendar(store, marchRetries(), kMarch2);
  EXPECT_EQ(describe(calendar.between(20260301, 20260331)),
            (std::vector<std::string>{
                "03/02(月) 08:31 s4 too late due 03/02 07:00 #2 遅延",
                "03/02(月) 09:00 s3 retry due 03/02 08:00 #2 日次",
                "03/02(月) 09:00 s0 planned 週報3/2 f2",
                "03/02(月) 10:00 s6 skipped due 03/02 07:30 #3 取消",
                "03/02(月) 12:00 s2 moved from 03/01 later [] 月初",
                "03/06(金) 09:00 s0 planned 週報3/6 f2",
                "03/09(月) 09:00 s0 skipped 週報3/9 f2",
                "03/09(月) 10:00 s1 moved from 03/10 earlier [会社の休日] 月次",
                "03/13(金) 09:00 s0 sent early 週報3/13 f2",
                "03/16(月) 09:00 s0 planned 週報3/16 f2",
                "03/19(木) 10:00 s1 moved from 03/20 earlier [春分の日] 月次",
                "03/23(月) 09:00 s0 planned 週報3/23 f2",
                "03/26(木) 12:00 s2 skipped from 03/25 later [休日] 月初",
                "03/27(金) 09:00 s0 planned 週報3/27 f2",
                "03/30(月) 09:00 s0 planned 週報3/30 f2",
            }));

  // A span inside it, and the bold days of two months.
  EXPECT_EQ(
      describe(calendar.between(20260319, 20260319)),
      std::vector<std::string>{"03/19(木) 10:00 s1 moved from 03/20 earlier [春分の日] 月次"});
  EXPECT_EQ(calendar.busyDays(2026, 3), days({2, 6, 9, 16, 19, 23, 27, 30}));
  EXPECT_EQ(calendar.busyDays(2026, 4), days({1, 10, 20, 27}));
  EXPECT_EQ(calendar.busyDays(2026, 13), 0u);
  // Nothing before now, and nothing for a span that is no span.
  EXPECT_TRUE(calendar.between(20260201, 20260228).empty());
  EXPECT_TRUE(calendar.between(20260331, 20260301).empty());
  EXPECT_TRUE(calendar.between(20260301, 20260230).empty());
}

// The occurrences the plan says go are those the scheduler sends when it
// walks the same month, marks and all.
TEST_F(SendCalendarTest, WhatGoesIsWhatTheSchedulerSends) {
  class RecordingSender : public MailSender {
   public:
    int sendSetting(const MailSetting&, const Profile&, ActivityLog&, int,
                    const char* reason) override {
      reasons.push_back(reason);
      return 0;
    }
    std::vector<std::string> reasons;
  };
  fillMarch();
  std::vector<std::string> planned;
  for (const PlannedSend& send : SendCalendar(store, {}, kMarch2).between(20260301, 20260430)) {
    if (send.state != PlannedSend::Planned && send.state != PlannedSend::Moved) continue;
    char reason[128];
    DueScan::reasonLine(reason, send.due, send.slot, send.timeIndex);
    planned.push_back(reason);
  }
  ASSERT_EQ(planned.size(), 13u);

  RecordingSender sender;
  InlineMailWorker worker(sender, log);
  Scheduler scheduler(clock, store, worker.worker, log);
  store.profile().lastCheck = kMarch2;
  clock.set(at(2026, 4, 30, 23, 59, 30));
  scheduler.checkSchedule(false);
  std::sort(planned.begin(), planned.end());
  std::sort(sender.reasons.begin(), sender.reasons.end());
  EXPECT_EQ(sender.reasons, planned);
}

TEST_F(SendCalendarTest, HolidayNamesAsTheCalendarCountsThem) {
  BusinessDays all;
  all.yearEnd = true;
  all.companyHolidays = {{20251229, 20260102}, {20260310, 20260311}};
  all.extraHolidays = {20260325, 20260320};
  all.notHolidays = {20260429};
  BusinessDays companyOnly = all;
  companyOnly.nationalHolidays = false;
  companyOnly.yearEnd = false;
  const struct {
    const BusinessDays& days;
    int32_t date;
    std::vector<std::string> names;
  } cases[] = {
      {all, 20260101, {"元日", "年末年始", "会社の休日"}},
      {all, 20260320, {"春分の日", "休日"}},
      {all, 20260310, {"会社の休日"}},
      {all, 20260325, {"休日"}},
      {all, 20260506, {"休日"}},  // 振替休日
      {all, 20260429, {}},        // 昭和の日, taken away
      {all, 20261231, {"年末年始"}},
      {all, 20260307, {}},  // a Saturday
      {all, 20260302, {}},
      {companyOnly, 20260101, {"会社の休日"}},
      {companyOnly, 20260320, {"休日"}},
      {companyOnly, 20260506, {}},
  };
  for (const auto& c : cases) {
    store.setBusinessDays(c.days);
    EXPECT_EQ(SendCalendar(store, {}, kMarch2).holidayNames(c.date), c.names) << c.date;
  }
}

// Enabled or named settings that never send, with why; marks count.
TEST_F(SendCalendarTest, NeverSendingTellsWhy) {
  saved(0, "", 900).weekMask = kAllWeekdays;
  saved(1, "", 900).monthMask = 0;
  saved(2, "", 900).flags = 0;
  MailSetting& once = saved(4, "", 900);
  once.weekMask = kAllWeekdays;
  once.startDate = once.endDate = 20260302;
  MailSetting& over = saved(5, "", 900);
  over.weekMask = kAllWeekdays;
  over.endDate = 20260301;
  OccurrenceMarks marks;
  marks.set({4, 20260302, 900, OccurrenceMarks::SentEarly});
  store.setMarks(marks);
  EXPECT_EQ(SendCalendar(store, {}, kMarch2).neverSending(),
            (std::vector<std::pair<int, NextSend::Reason>>{{1, NextSend::NoMonth},
                                                           {2, NextSend::Disabled},
                                                           {4, NextSend::AllSettled},
                                                           {5, NextSend::ValidityOver}}));
}

}  // namespace
