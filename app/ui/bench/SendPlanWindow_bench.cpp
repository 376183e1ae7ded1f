// Opening the 送信予定 window for twenty settings with twelve send times
// each (BusyPlan): the window and its controls created, the months' bold
// days, the thirty days' rows in the list, painted once. Google Benchmark
// has no build for the Windows side, so this program times the opens itself
// and prints the mean and the fastest; the first open (class, fonts, the
// common controls) is left out. Built with the Windows build, run under Wine
// on a display (scripts/test.sh sets one up for the tests):
//   cmake --build build/win --target SendPlanWindow_bench
//   scripts/wine-run.sh build/win/bin/SendPlanWindow_bench.exe
// Target: well under the 100 ms a window may take to answer. The fill
// without the window: SendPlanView_bench.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>

#include "delivery/MailSender.h"
#include "res/resource.h"
#include "schedule/Scheduler.h"
#include "testing/BusyPlan.h"
#include "testing/InlineMailWorker.h"
#include "ui/SendPlanWindow.h"

namespace {

class NoSender : public MailSender {
 public:
  int sendSetting(const MailSetting&, const Profile&, ActivityLog&, int, const char*) override {
    return 0;
  }
};

void pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

}  // namespace

int main() {
  BusyPlan plan;
  NoSender sender;
  InlineMailWorker worker(sender, plan.log());
  Scheduler scheduler(plan.clock(), plan.store(), worker.worker, plan.log());
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);

  const int runs = 20;
  double total = 0, fastest = 1e9;
  int rows = 0;
  for (int run = 0; run <= runs; ++run) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    {
      SendPlanWindow window(instance, nullptr, plan.store(), scheduler, plan.clock(), plan.boxes(),
                            plan.log(), nullptr);
      if (!window.open()) {
        std::fprintf(stderr, "SendPlanWindow_bench: the window did not open\n");
        return 1;
      }
      UpdateWindow(window.hwnd());
      QueryPerformanceCounter(&end);
      rows = int(SendMessageA(window.control(IDC_PLAN_LIST), LVM_GETITEMCOUNT, 0, 0));
    }
    pump();
    const double ms = double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
    if (run == 0) continue;
    total += ms;
    fastest = std::min(fastest, ms);
  }
  std::printf("open SendPlanWindow, %d rows: mean %.1f ms, fastest %.1f ms over %d opens\n", rows,
              total / runs, fastest, runs);
  return 0;
}
