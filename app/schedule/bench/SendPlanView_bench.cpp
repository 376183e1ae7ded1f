// What the send plan window works out when it opens, for twenty settings
// with twelve send times each: the thirty days' rows with their texts, the
// bold days of the three months the calendar asks for, the settings that
// never send and the heading. The window adds only the list's messages.
// Target: well under the 100 ms a window may take to answer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "schedule/SendPlanView.h"
#include "testing/BusyPlan.h"

namespace {

void BM_SendPlanViewOpenTwentySettings(benchmark::State& state) {
  const BusyPlan plan;
  size_t rows = 0;
  for (auto _ : state) {
    const SendPlanView view(plan.store(), plan.retries(), BusyPlan::Now);
    const std::vector<SendPlanView::Row> shown = view.rows(0);
    uint32_t bold = view.busyDays(2027, 3) ^ view.busyDays(2027, 4) ^ view.busyDays(2027, 5);
    const std::vector<std::string> never = view.neverSending();
    const std::string heading = view.heading(0, shown.empty());
    rows = shown.size();
    benchmark::DoNotOptimize(shown.data());
    benchmark::DoNotOptimize(bold);
    benchmark::DoNotOptimize(never.data());
    benchmark::DoNotOptimize(heading.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SendPlanViewOpenTwentySettings)->Unit(benchmark::kMillisecond);

// A day chosen in the calendar: that day's rows and its heading.
void BM_SendPlanViewOneDay(benchmark::State& state) {
  const BusyPlan plan;
  const SendPlanView view(plan.store(), plan.retries(), BusyPlan::Now);
  for (auto _ : state) {
    const std::vector<SendPlanView::Row> shown = view.rows(20270531);
    const std::string heading = view.heading(20270531, shown.empty());
    benchmark::DoNotOptimize(shown.data());
    benchmark::DoNotOptimize(heading.data());
  }
}
BENCHMARK(BM_SendPlanViewOneDay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
