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
#include "testing/BusyPlan.h"
#include "testing/ManualClock.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedMessageBoxes.h"

namespace {

// BusyPlan's twenty settings, some every other week, all with a late limit.
void fillSettings(SettingsStore& store) {
  BusyPlan::fillSettings(store);
  for (int i = 0; i < SettingsStore::SlotCount; ++i) {
    MailSetting* s = store.slot(i);
    s->everyWeeks = i % 5 == 0 ? 2 : 0;
    s->lateLimitMinutes = 120;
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
