#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "delivery/FailureClass.h"
#include "delivery/MailContent.h"
#include "platform/CancelFlag.h"
#include "platform/LocalTime.h"
#include "settings/MailSetting.h"
#include "settings/Profile.h"

class RunJournal;

// One due occurrence as the window's thread hands it to the worker: a copy
// of the setting as saved, never the window's own record.
struct DueMail {
  std::unique_ptr<MailSetting> setting;
  std::string reason;        // the reason line the sender logs first
  LocalTime due{};           // the day examined, with the send time's hour and minute
  int slot = 0;              // from 0
  int timeIndex = 0;         // which send time of the setting
  int journalIndex = -1;     // its entry in the journal's run, -1: none
  int attempt = 1;           // 1 the first; more for a retry
  LocalTime firstFailure{};  // when its first attempt failed (attempt > 1)
  // Subject, body and files with the dates of `due` filled in, made when
  // the mail is handed over (none: the setting's own).
  std::optional<MailContent> content;
};

// What one job asks of the worker and what came of it. Made on the window's
// thread, filled in on the worker, read back on the window's thread after it
// came home: never touched by both at once.
struct SendJob {
  enum Kind { Run, TestSend };
  // Unknown: the end of the message went out and no reply came; never
  // attempted again. Deferred: not attempted, it waits behind the server's
  // passing failure earlier in the job (only with retries on).
  enum Outcome { Sent, Failed, CutShort, Unknown, Deferred };

  Kind kind = Run;
  std::vector<DueMail> mails;
  // Copies of what the attempts need.
  Profile server{};
  int logLevel = 0;
  // After a resume: wait for the network before the first attempt.
  bool waitForNetwork = false;

  // One per mail, in order; CutShort also for a mail never attempted.
  std::vector<Outcome> outcomes;
  // The sender's reason for each failure (empty for the others).
  std::vector<std::string> reasons;
  // For each failure: whether it is worth another attempt, and its reason
  // as the user is told it.
  std::vector<FailureClass::Kind> kinds;
  std::vector<std::string> told;

  // Where the attempts note how far they got (null: nowhere).
  RunJournal* journal = nullptr;

  // Raised from the window's thread to cut this job short.
  CancelFlag cancel;
};
