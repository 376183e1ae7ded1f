// The "送信予定" list, the tip and the next wake-up all work out the next send
// of all twenty settings. Target: well under a millisecond for the list.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/ActivityLog.h"
#include "schedule/BusinessCalendar.h"
#include "schedule/NextSend.h"
#include "schedule/SendPlan.h"
#include "settings/BusinessDays.h"
#include "settings/MailSetting.h"
#include "settings/SettingsStore.h"
#include "testing/ManualClock.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedMessageBoxes.h"

namespace {

// A mix as users keep them: daily, weekday and monthly mails, rare AND
// combinations (Monday the 13th), and one in five that never sends and is
// searched to the end of the ten-year horizon (the 30th of February).
void fillSettings(SettingsStore& store, bool allNever) {
  for (int i = 0; i < SettingsStore::SlotCount; ++i) {
    auto s = std::make_unique<MailSetting>();
    s->flags = MailSetting::Enabled;
    s->monthMask = 0xFFF;
    s->sendTimes[0] = (7 + i % 12) * 100 + (i * 7) % 60;
    switch (allNever ? 4 : i % 5) {
      case 0:  // every day
        s->weekMask = 0x7F;
        break;
      case 1:  // weekdays
        s->weekMask = 0x3E;
        break;
      case 2:  // one day of the month
        s->dayMask = 1u << (i % 28);
        break;
      case 3:  // Monday the 13th
        s->operation = MailSetting::And;
        s->weekMask = 1u << 1;
        s->dayMask = 1u << 12;
        break;
      default:  // the 30th of February: ten years searched in vain
        s->monthMask = 1u << 1;
        s->dayMask = 1u << 29;
        break;
    }
    std::snprintf(s->name, sizeof s->name, "設定%d", i + 1);
    store.setSlot(i, std::move(s));
  }
  // The plan reads the saved records.
  store.saveAll();
}

// Twenty settings saved in a store of their own, as `fill` makes them.
struct SavedSettings {
  SavedSettings(const LocalTime& now, void (*fill)(SettingsStore&))
      : clock(now), log(clock), store(files, boxes, log) {
    store.setSaveFilePath("zendrik.dat");
    fill(store);
  }
  MemoryFileSystem files;
  ScriptedMessageBoxes boxes;
  ManualClock clock;
  ActivityLog log;
  SettingsStore store;
};

// The list of the plan seen from Saturday 12 December 2026.
void run(benchmark::State& state, void (*fill)(SettingsStore&)) {
  const LocalTime now = {2026, 12, 6, 12, 10, 0, 0, 0};
  SavedSettings saved(now, fill);
  for (auto _ : state) {
    SendPlan plan(saved.store, now);
    std::string text = plan.listText();
    benchmark::DoNotOptimize(text);
  }
}

// Every business-day rule in use: the month's last business day, skipped,
// moved back and forward, every other and every third week, a late limit,
// over a calendar with the year end and a company week off.
void fillWithRules(SettingsStore& store) {
  fillSettings(store, false);
  for (int i = 0; i < SettingsStore::SlotCount; ++i) {
    auto s = store.snapshotSlot(i)->clone();
    s->holidayRule = 1 + i % 3;
    s->everyWeeks = 1 + i % 3;
    s->lateLimitMinutes = 120;
    if (i % 4 == 0) s->dayMask |= MailSetting::LastDayOfMonth;
    store.setSlot(i, std::move(s));
  }
  BusinessDays days;
  days.yearEnd = true;
  days.companyHolidays = {{20270810, 20270816}, {20271228, 20271228}};
  store.setBusinessDays(days);
  store.saveAll();
}

void BM_SendPlanTwentySettings(benchmark::State& state) {
  run(state, [](SettingsStore& store) { fillSettings(store, false); });
}
BENCHMARK(BM_SendPlanTwentySettings)->Unit(benchmark::kMicrosecond);

// The worst case: every setting searched day by day to its end without a hit.
void BM_SendPlanTwentySettingsNoneSends(benchmark::State& state) {
  run(state, [](SettingsStore& store) { fillSettings(store, true); });
}
BENCHMARK(BM_SendPlanTwentySettingsNoneSends)->Unit(benchmark::kMicrosecond);

void BM_SendPlanEveryBusinessDayRule(benchmark::State& state) { run(state, fillWithRules); }
BENCHMARK(BM_SendPlanEveryBusinessDayRule)->Unit(benchmark::kMicrosecond);

// A year of what goes when: every occurrence of the twenty settings over a
// year, each found from the one before, with every rule in use.
void BM_AYearOfSendsEveryBusinessDayRule(benchmark::State& state) {
  const LocalTime start = {2027, 1, 5, 1, 0, 0, 0, 0};  // Friday 1 January 2027
  SavedSettings saved(start, fillWithRules);
  const SettingsStore& store = saved.store;
  const BusinessCalendar calendar(store.businessDays());
  long occurrences = 0;
  for (auto _ : state) {
    for (int i = 0; i < SettingsStore::SlotCount; ++i) {
      const MailSetting& setting = *store.snapshotSlot(i);
      LocalTime from = start;
      for (;;) {
        const NextSend next = NextSend::find(setting, from, calendar);
        if (!next.sends() || next.when.year != 2027) break;
        ++occurrences;
        from = next.when;
      }
    }
  }
  state.counters["occurrences"] =
      benchmark::Counter(static_cast<double>(occurrences), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AYearOfSendsEveryBusinessDayRule)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
