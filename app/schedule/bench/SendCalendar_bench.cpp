// The plan window's year: SendCalendar::between over 365 days for twenty
// settings with twelve send times each, every business-day rule in use,
// subjects with dates, files, marks and retries. Target: well under the
// 100 ms a window may take to answer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/ActivityLog.h"
#include "schedule/RetryPlan.h"
#include "schedule/SendCalendar.h"
#include "settings/BusinessDays.h"
#include "settings/MailSetting.h"
#include "settings/OccurrenceMarks.h"
#include "settings/SettingsStore.h"
#include "testing/ManualClock.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedMessageBoxes.h"

namespace {

// Half daily or on weekdays (the busy case), the rest weekly or monthly;
// each with its holiday rule and twelve times from 07:05 on, 50 minutes
// apart. Every other subject has dates to fill in.
void fillSettings(SettingsStore& store) {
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
    s->everyWeeks = i % 5 == 0 ? 2 : 0;
    s->lateLimitMinutes = 120;
    std::snprintf(s->name, sizeof s->name, "設定%d", i + 1);
    std::snprintf(s->subject, sizeof s->subject, "%s",
                  i % 2 ? "{yyyy年m月d日（aaa）}の報告" : "定例の連絡");
    s->attachments = {"C:\\data\\{yyyymm}.xlsx"};
    store.setSlot(i, std::move(s));
  }
  BusinessDays days;
  days.yearEnd = true;
  days.companyHolidays = {{20270810, 20270816}, {20271228, 20271228}};
  days.extraHolidays = {20270503};
  store.setBusinessDays(days);
  store.saveAll();
  OccurrenceMarks marks;
  for (int d = 1; d <= 28; d += 3) {
    marks.set({d % 20, 20270300 + d, 705 + d % 20, OccurrenceMarks::Skipped});
    marks.set({(d + 7) % 20, 20270600 + d, 755 + (d + 7) % 20, OccurrenceMarks::SentEarly});
  }
  store.setMarks(marks);
}

void BM_SendCalendarAYearOfTwentySettings(benchmark::State& state) {
  const LocalTime now = {2027, 1, 5, 1, 0, 0, 0, 0};  // Friday 1 January 2027
  MemoryFileSystem files;
  ScriptedMessageBoxes boxes;
  ManualClock clock(now);
  ActivityLog log(clock);
  SettingsStore store(files, boxes, log);
  store.setSaveFilePath("zendrik.dat");
  fillSettings(store);
  std::vector<JournalRetry> retries;
  for (int i = 0; i < 3; ++i) {
    JournalRetry retry;
    retry.slot = i;
    retry.due = {2026, 12, 4, 31, 23, 0, 0, 0};
    retry.attempts = 1 + i;
    retry.next = {2027, 1, 5, 1, uint16_t(1 + i), 0, 0, 0};
    retry.setting = RetryPlan::fingerprint(*store.snapshotSlot(i));
    retries.push_back(retry);
  }
  long sends = 0;
  for (auto _ : state) {
    const SendCalendar calendar(store, retries, now);
    const std::vector<PlannedSend> plan = calendar.between(20270101, 20271231);
    sends = static_cast<long>(plan.size());
    benchmark::DoNotOptimize(plan.data());
  }
  state.counters["sends"] = static_cast<double>(sends);
}
BENCHMARK(BM_SendCalendarAYearOfTwentySettings)->Unit(benchmark::kMillisecond);

// The month calendar's bold days for each month of that year.
void BM_SendCalendarBusyDaysOfTwelveMonths(benchmark::State& state) {
  const LocalTime now = {2027, 1, 5, 1, 0, 0, 0, 0};
  MemoryFileSystem files;
  ScriptedMessageBoxes boxes;
  ManualClock clock(now);
  ActivityLog log(clock);
  SettingsStore store(files, boxes, log);
  store.setSaveFilePath("zendrik.dat");
  fillSettings(store);
  for (auto _ : state) {
    const SendCalendar calendar(store, {}, now);
    uint32_t all = 0;
    for (int month = 1; month <= 12; ++month) all ^= calendar.busyDays(2027, month);
    benchmark::DoNotOptimize(all);
  }
}
BENCHMARK(BM_SendCalendarBusyDaysOfTwelveMonths)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
