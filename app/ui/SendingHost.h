#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "delivery/RunJournal.h"
#include "platform/CancelFlag.h"
#include "platform/NetworkWait.h"
#include "platform/WorkerThread.h"
#include "ui/FinishedJobs.h"

class ActivityLog;
class MailWorker;
class Scheduler;
class SettingsStore;
struct MainWindowServices;
struct SendJob;

// The sending side of the main window: the journal beside the save file, the
// worker and the scheduler that feeds it, the way finished jobs come home
// (FinishedJobs, nudging the window with `message`), and what exit, log-off
// and sleep do to a send in flight. Everything but the worker's own work
// runs on the window's thread.
class SendingHost {
 public:
  // `home` hears of every job that came home, after the scheduler took a
  // run's outcome.
  SendingHost(HWND window, UINT message, const MainWindowServices& services, SettingsStore& store,
              ActivityLog& log, std::function<void(SendJob&)> home);
  ~SendingHost();
  SendingHost(const SendingHost&) = delete;
  SendingHost& operator=(const SendingHost&) = delete;

  // Where the runs are recorded: the journal beside the save file.
  void useJournalBeside(const std::string& saveFilePath);
  RunJournal& journal() { return journal_; }
  Scheduler& scheduler() { return *scheduler_; }
  const Scheduler& scheduler() const { return *scheduler_; }

  // A test send goes through the worker like any run.
  void handTestSend(std::unique_ptr<SendJob> job);
  // The window was nudged: every finished job comes home, oldest first.
  void takeHome();

  // Windows asks to end the session: what is in flight ends now.
  void cutShort(CancelFlag::Reason reason);
  // Cuts what is being sent short for the reason, stops the worker and
  // takes home every job, so that the next start sends what was cut.
  // Idempotent; no run starts after it.
  void stop(CancelFlag::Reason reason);
  bool stopped() const { return stopped_; }

 private:
  std::function<void(SendJob&)> home_;
  RunJournal journal_;
  InlineWorkerThread inlineThread_;
  NoNetworkWait noNetworkWait_;
  FinishedJobs finishedJobs_;
  std::unique_ptr<MailWorker> worker_;
  std::unique_ptr<Scheduler> scheduler_;
  bool stopped_ = false;
};
