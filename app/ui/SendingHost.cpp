/*
 * Builds the sending side of the main window and wires it together. The worker passes each
 * finished job to FinishedJobs, which nudges the window with the given message. takeHome then
 * drains those jobs on the window's thread, first to the scheduler and then to the home callback.
 * The scheduler hands runs to the worker and records them in the journal. stop closes all of this
 * in a fixed order and does so only once.
 */
#include "ui/SendingHost.h"

#include "delivery/Journal.h"
#include "delivery/MailWorker.h"
#include "delivery/SendJob.h"
#include "schedule/Scheduler.h"
#include "ui/MainWindowServices.h"

// When the services give no worker thread or network wait, the host's own inline thread and
// no-wait members are used instead. They are declared before worker_, so they already exist when
// the worker is built.
SendingHost::SendingHost(HWND window, UINT message, const MainWindowServices& services,
                         SettingsStore& store, ActivityLog& log, std::function<void(SendJob&)> home)
    : home_(std::move(home)),
      journal_(services.files, log),
      finishedJobs_(window, message),
      worker_(new MailWorker(
          services.workerThread ? *services.workerThread : inlineThread_, services.sender, log,
          services.networkWait ? *services.networkWait : noNetworkWait_,
          [this](std::unique_ptr<SendJob> job) { finishedJobs_.put(std::move(job)); })),
      scheduler_(new Scheduler(services.clock, store, *worker_, log)) {
  scheduler_->useJournal(&journal_);
}

// Members go in reverse order: the scheduler, then the worker (which stops
// and joins its thread), and only then the journal its jobs wrote to.
SendingHost::~SendingHost() = default;

void SendingHost::useJournalBeside(const std::string& saveFilePath) {
  journal_.setPath(Journal::pathBeside(saveFilePath));
}

void SendingHost::handTestSend(std::unique_ptr<SendJob> job) { worker_->hand(std::move(job)); }

// The scheduler takes each run's outcome before home_ hears of the job, so home_ always sees the
// scheduler's updated state.
void SendingHost::takeHome() {
  finishedJobs_.takeHome([this](SendJob& job) {
    scheduler_->runFinished(job);
    home_(job);
  });
}

void SendingHost::cutShort(CancelFlag::Reason reason) { worker_->cutShort(reason); }

// Runs are ended before the worker stops, so none starts during shutdown. takeHome runs after the
// worker stops, so jobs it finished while stopping still reach the scheduler before their
// cut-short state is kept.
void SendingHost::stop(CancelFlag::Reason reason) {
  if (stopped_) return;
  stopped_ = true;
  scheduler_->endRuns();
  worker_->stop(reason);
  takeHome();
  scheduler_->keepCutShortForNextStart();
}
