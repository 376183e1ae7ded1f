#pragma once
// A saved list that keeps the send plan busy, for benchmarks: twenty
// settings with twelve send times each, sending every day, on weekdays,
// weekly or monthly in turn with each holiday rule, dated subjects on every
// other one, a file each; marks in the month ahead and three pending
// retries. Seen from Wednesday 28 April 2027, 08:00.

#include <cstdio>
#include <memory>
#include <vector>

#include "delivery/Journal.h"
#include "platform/ActivityLog.h"
#include "schedule/RetryPlan.h"
#include "settings/BusinessDays.h"
#include "settings/MailSetting.h"
#include "settings/OccurrenceMarks.h"
#include "settings/SettingsStore.h"
#include "testing/ManualClock.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedMessageBoxes.h"

class BusyPlan {
 public:
  static constexpr LocalTime Now = {2027, 4, 3, 28, 8, 0, 0, 0};

  BusyPlan() : clock_(Now), log_(clock_), store_(files_, boxes_, log_) {
    store_.setSaveFilePath("zendrik.dat");
    fillSettings(store_);
    BusinessDays days;
    days.yearEnd = true;
    days.companyHolidays = {{20270503, 20270506}};
    store_.setBusinessDays(days);
    store_.saveAll();
    OccurrenceMarks marks;
    for (int d = 1; d <= 28; d += 3) {
      marks.set({d % 20, 20270500 + d, 705 + d % 20, OccurrenceMarks::Skipped});
      marks.set({(d + 7) % 20, 20270500 + d, 755 + (d + 7) % 20, OccurrenceMarks::SentEarly});
    }
    store_.setMarks(marks);
    for (int i = 0; i < 3; ++i) {
      JournalRetry retry;
      retry.slot = i;
      retry.due = {2027, 4, 2, 27, 23, 0, 0, 0};
      retry.attempts = 1 + i;
      retry.next = {2027, 4, 3, 28, uint16_t(9 + i), 0, 0, 0};
      retry.setting = RetryPlan::fingerprint(*store_.snapshotSlot(i));
      retries_.push_back(retry);
    }
  }
  // The twenty settings: half daily or on weekdays (the busy case), the
  // rest weekly or monthly, each with its holiday rule and twelve times from
  // 07:05 on, 50 minutes apart; every other subject has dates to fill in.
  static void fillSettings(SettingsStore& store) {
    for (int i = 0; i < SettingsStore::SlotCount; ++i) {
      auto s = std::make_unique<MailSetting>();
      s->flags = MailSetting::Enabled;
      s->monthMask = 0xFFF;
      s->timeMask = 0xFFF;
      for (int j = 0; j < 12; ++j) {
        const int minute = 7 * 60 + 5 + j * 50 + i;
        s->sendTimes[j] = minute / 60 * 100 + minute % 60;
      }
      switch (i % 4) {
        case 0: s->weekMask = 0x7F; break;
        case 1: s->weekMask = 0x3E; break;
        case 2: s->weekMask = 1u << (i % 7); break;
        default: s->dayMask = 1u << (i % 28) | MailSetting::LastDayOfMonth; break;
      }
      s->holidayRule = i % 4;
      std::snprintf(s->name, sizeof s->name, "設定%d", i + 1);
      std::snprintf(s->subject, sizeof s->subject, "%s",
                    i % 2 ? "{yyyy年m月d日（aaa）}の報告" : "定例の連絡");
      s->attachments = {"C:\\data\\{yyyymm}.xlsx"};
      store.setSlot(i, std::move(s));
    }
  }

  BusyPlan(const BusyPlan&) = delete;
  BusyPlan& operator=(const BusyPlan&) = delete;

  SettingsStore& store() { return store_; }
  const SettingsStore& store() const { return store_; }
  const std::vector<JournalRetry>& retries() const { return retries_; }
  ManualClock& clock() { return clock_; }
  ActivityLog& log() { return log_; }
  ScriptedMessageBoxes& boxes() { return boxes_; }

 private:
  MemoryFileSystem files_;
  ScriptedMessageBoxes boxes_;
  ManualClock clock_;
  ActivityLog log_;
  SettingsStore store_;
  std::vector<JournalRetry> retries_;
};
