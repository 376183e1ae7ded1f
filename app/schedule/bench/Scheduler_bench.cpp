// A start-up after ten years away: checkSchedule walks 3653 days over twenty
// settings with twelve send times each, handing every due occurrence to a
// sender that only counts.
#include <benchmark/benchmark.h>

#include <memory>

#include "delivery/MailSender.h"
#include "platform/ActivityLog.h"
#include "schedule/Scheduler.h"
#include "settings/MailSetting.h"
#include "settings/SettingsStore.h"
#include "testing/InlineMailWorker.h"
#include "testing/ManualClock.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedMessageBoxes.h"

namespace {

class CountingSender : public MailSender {
 public:
  int sendSetting(const MailSetting&, const Profile&, ActivityLog&, int,
                  const char* reason) override {
    ++sends;
    benchmark::DoNotOptimize(reason);
    return 0;
  }
  long sends = 0;
};

// Setting i: twelve send times spread over the day, all months, one weekday
// and one day of the month combined by OR, AND or XOR in turn, so that some
// fire weekly, some monthly and some rarely.
void fillSettings(SettingsStore& store) {
  for (int i = 0; i < SettingsStore::SlotCount; ++i) {
    auto setting = std::make_unique<MailSetting>();
    setting->flags = MailSetting::Enabled | MailSetting::SendUnsent;
    setting->operation = i % 3;
    setting->monthMask = 0xFFF;
    setting->weekMask = 1u << (i % 7);
    setting->dayMask = 1u << (i % 28);
    setting->timeMask = 0xFFF;
    for (int j = 0; j < 12; ++j) setting->sendTimes[j] = (j * 2) * 100 + (i * 3) % 60;
    store.setSlot(i, std::move(setting));
  }
  // The scheduler reads the saved records.
  store.saveAll();
}

void BM_CheckScheduleTenYearCatchUp(benchmark::State& state) {
  MemoryFileSystem files;
  ScriptedMessageBoxes boxes;
  const LocalTime last = {2005, 6, 3, 1, 8, 0, 0, 0};  // Wednesday 1 June 2005, 08:00
  const LocalTime now = {2015, 6, 1, 1, 10, 0, 0, 0};  // Monday 1 June 2015, 10:00
  ManualClock clock(now);
  ActivityLog log(clock);
  SettingsStore store(files, boxes, log);
  store.applyProfileDefaults();
  store.setSaveFilePath("zendrik.dat");
  fillSettings(store);
  CountingSender sender;
  InlineMailWorker worker(sender, log);

  for (auto _ : state) {
    // A new program run each time: a scheduler that has already examined
    // up to now would not walk the ten years again.
    Scheduler scheduler(clock, store, worker.worker, log);
    worker.home = [&scheduler](SendJob& job) { scheduler.runFinished(job); };
    store.profile().lastCheck = last;
    scheduler.checkSchedule(true);
  }
  state.counters["sends_per_run"] =
      static_cast<double>(sender.sends) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CheckScheduleTenYearCatchUp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
