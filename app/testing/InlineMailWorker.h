#pragma once

#include <functional>
#include <memory>

#include "delivery/MailWorker.h"
#include "delivery/SendJob.h"
#include "platform/NetworkWait.h"
#include "platform/WorkerThread.h"

// The worker run inline, for tests and benchmarks: a job handed over is sent
// at once on the caller's thread and comes home to `home` (when set) before
// hand returns, as the window's WM_SEND_FINISHED would take it.
struct InlineMailWorker {
  InlineMailWorker(MailSender& sender, ActivityLog& log)
      : worker(thread, sender, log, network, [this](std::unique_ptr<SendJob> job) {
          if (home) home(*job);
        }) {}

  InlineWorkerThread thread;
  NoNetworkWait network;
  std::function<void(SendJob&)> home;
  MailWorker worker;
};
