#include "delivery/MailWorker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "delivery/MailSender.h"
#include "platform/ActivityLog.h"
#include "platform/NetworkWait.h"
#include "platform/WorkerThread.h"
#include "testing/ManualClock.h"

namespace {

// Keeps posted jobs until the test runs them, as a busy thread would.
class HeldThread : public WorkerThread {
 public:
  void post(std::function<void()> job) override { jobs.push_back(std::move(job)); }
  void stop() override { release(); }
  void release() {
    std::vector<std::function<void()>> now;
    now.swap(jobs);
    for (auto& job : now) job();
  }
  std::vector<std::function<void()>> jobs;
};

// Records what it was asked to send; `during` runs inside an attempt.
class FakeSender : public MailSender {
 public:
  int sendSetting(const MailSetting& setting, const Profile& server, ActivityLog&, int level,
                  const char* reason) override {
    subjects.push_back(content_ ? content_->subject : std::string(setting.subject));
    reasons.push_back(reason);
    levels.push_back(level);
    ports.push_back(server.smtpPort);
    flagsSeen.push_back(cancel_ != nullptr);
    if (during) during();
    const bool fails = cancel_ && cancel_->raised() ? true : reasons.size() == failAt;
    return fails ? 1 : 0;
  }
  std::string lastFailureReason() const override {
    return "送信先のメールアドレスが正しくありません";
  }
  void setCancelFlag(const CancelFlag* cancel) override { cancel_ = cancel; }
  void setContent(const MailContent* content) override { content_ = content; }
  bool lastAttemptUnknown() const override { return reasons.size() == unknownAt; }
  FailureClass::Kind lastFailureKind() const override { return failKind; }
  bool lastFailureWasLocal() const override { return failLocal; }

  std::vector<std::string> subjects, reasons;
  std::vector<int> levels, ports;
  std::vector<bool> flagsSeen;
  size_t failAt = 0;     // the attempt (from 1) that fails, 0: none
  size_t unknownAt = 0;  // the failing attempt whose end went out unanswered
  FailureClass::Kind failKind = FailureClass::Lasting;
  bool failLocal = false;
  std::function<void()> during;

 private:
  const CancelFlag* cancel_ = nullptr;
  const MailContent* content_ = nullptr;
};

class CountingWait : public NetworkWait {
 public:
  void waitForNetwork(const CancelFlag&) override { ++waits; }
  int waits = 0;
};

std::unique_ptr<SendJob> jobOf(std::vector<const char*> subjects, int port = 25) {
  auto job = std::make_unique<SendJob>();
  job->server.smtpPort = port;
  job->logLevel = 2;
  for (const char* subject : subjects) {
    DueMail mail;
    mail.setting = std::make_unique<MailSetting>();
    std::snprintf(mail.setting->subject, sizeof mail.setting->subject, "%s", subject);
    mail.reason = std::string("reason ") + subject;
    job->mails.push_back(std::move(mail));
  }
  return job;
}

class MailWorkerTest : public ::testing::Test {
 protected:
  MailWorkerTest()
      : log(clock), worker(thread, sender, log, network, [this](std::unique_ptr<SendJob> job) {
          home.push_back(std::move(job));
        }) {}

  std::vector<SendJob::Outcome> outcomes(size_t k) const { return home.at(k)->outcomes; }

  ManualClock clock;
  ActivityLog log;
  HeldThread thread;
  FakeSender sender;
  CountingWait network;
  std::vector<std::unique_ptr<SendJob>> home;
  MailWorker worker;
};

TEST_F(MailWorkerTest, JobsRunInOrderWithTheirCopiesAndComeHomeWithAnOutcomeEach) {
  sender.failAt = 2;
  worker.hand(jobOf({"a", "b", "c"}, 2525));
  auto second = jobOf({"d"}, 587);
  second->logLevel = 1;
  worker.hand(std::move(second));
  EXPECT_TRUE(sender.subjects.empty()) << "nothing runs on the caller's thread";
  thread.release();

  EXPECT_EQ(sender.subjects, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(sender.reasons,
            (std::vector<std::string>{"reason a", "reason b", "reason c", "reason d"}));
  EXPECT_EQ(sender.levels, (std::vector<int>{2, 2, 2, 1}));
  EXPECT_EQ(sender.ports, (std::vector<int>{2525, 2525, 2525, 587}));
  EXPECT_EQ(sender.flagsSeen, (std::vector<bool>{true, true, true, true}));
  ASSERT_EQ(home.size(), 2u);
  EXPECT_EQ(outcomes(0),
            (std::vector<SendJob::Outcome>{SendJob::Sent, SendJob::Failed, SendJob::Sent}));
  EXPECT_EQ(home[0]->reasons[1], "送信先のメールアドレスが正しくありません");
  EXPECT_EQ(outcomes(1), std::vector<SendJob::Outcome>{SendJob::Sent});
  EXPECT_EQ(network.waits, 0);
}

// With retries on, a passing failure of the server leaves it alone for the
// rest of the job; one that was the mail's own (a file not there yet) does
// not hold the others back.
TEST_F(MailWorkerTest, OnlyTheServersPassingFailureHoldsTheRestBack) {
  sender.failAt = 1;
  sender.failKind = FailureClass::Passing;
  for (bool local : {false, true}) {
    SCOPED_TRACE(local);
    home.clear();
    sender.reasons.clear();
    sender.subjects.clear();
    sender.failLocal = local;
    auto job = jobOf({"a", "b", "c"});
    job->server.retryFailed = 1;
    worker.hand(std::move(job));
    thread.release();
    ASSERT_EQ(home.size(), 1u);
    const SendJob::Outcome rest = local ? SendJob::Sent : SendJob::Deferred;
    EXPECT_EQ(outcomes(0), (std::vector<SendJob::Outcome>{SendJob::Failed, rest, rest}));
    EXPECT_EQ(sender.subjects.size(), local ? 3u : 1u);
  }
}

// Each mail goes with the content made for it, the dates filled in; one
// without goes with its setting's own.
TEST_F(MailWorkerTest, EachMailGoesWithItsOwnContent) {
  auto job = jobOf({"{m/d}", "plain"});
  job->mails[0].content = MailContent{"12/14", "body", {}};
  worker.hand(std::move(job));
  thread.release();
  EXPECT_EQ(sender.subjects, (std::vector<std::string>{"12/14", "plain"}));
}

// A failure after the end of the message went out is unknown, even when the
// flag was raised meanwhile: it must not come back to be sent again.
TEST_F(MailWorkerTest, AnUnansweredEndOfMessageIsUnknownEvenWhenCutShort) {
  for (bool cut : {false, true}) {
    home.clear();
    sender.reasons.clear();
    sender.failAt = 1;
    sender.unknownAt = 1;
    sender.during = [&] {
      if (cut) worker.cutShort(CancelFlag::Exit);
    };
    worker.hand(jobOf({"a", "b"}));
    thread.release();
    ASSERT_EQ(home.size(), 1u);
    EXPECT_EQ(outcomes(0), (std::vector<SendJob::Outcome>{SendJob::Unknown,
                                                          cut ? SendJob::CutShort : SendJob::Sent}))
        << cut;
  }
}

// Cut during the second attempt: that one and the rest come home cut short
// with the reason, and nothing more is attempted; a job handed later runs.
TEST_F(MailWorkerTest, CutShortEndsTheAttemptInFlightAndSkipsTheRest) {
  worker.hand(jobOf({"a", "b", "c"}));
  worker.hand(jobOf({"d"}));
  sender.during = [this] {
    if (sender.subjects.size() == 2) worker.cutShort(CancelFlag::Suspend);
  };
  thread.release();
  sender.during = nullptr;

  EXPECT_EQ(sender.subjects, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(home.size(), 2u);
  EXPECT_EQ(outcomes(0),
            (std::vector<SendJob::Outcome>{SendJob::Sent, SendJob::CutShort, SendJob::CutShort}));
  EXPECT_EQ(home[0]->reasons[1], "スリープのため送信を中断しました");
  EXPECT_EQ(outcomes(1), std::vector<SendJob::Outcome>{SendJob::CutShort}) << "queued jobs too";

  worker.hand(jobOf({"e"}));
  thread.release();
  EXPECT_EQ(sender.subjects.back(), "e");
  EXPECT_EQ(outcomes(2), std::vector<SendJob::Outcome>{SendJob::Sent});
}

// Stop: every job handed comes home before it returns, cut short with the
// exit's reason; a job handed after it never reaches the sender.
TEST_F(MailWorkerTest, StopBringsEveryJobHome) {
  worker.hand(jobOf({"a"}));
  worker.hand(jobOf({"b", "c"}));
  worker.stop(CancelFlag::Exit);
  EXPECT_TRUE(sender.subjects.empty());
  ASSERT_EQ(home.size(), 2u);
  EXPECT_EQ(outcomes(1), (std::vector<SendJob::Outcome>{SendJob::CutShort, SendJob::CutShort}));
  EXPECT_EQ(home[1]->reasons[0], "終了のため送信を中断しました");
  worker.hand(jobOf({"d"}));
  ASSERT_EQ(home.size(), 3u);
  EXPECT_EQ(outcomes(2), std::vector<SendJob::Outcome>{SendJob::CutShort});
  EXPECT_TRUE(sender.subjects.empty());
}

TEST_F(MailWorkerTest, AJobAfterAResumeWaitsForTheNetworkFirst) {
  auto job = jobOf({"a"});
  job->waitForNetwork = true;
  worker.hand(std::move(job));
  sender.during = [this] { EXPECT_EQ(network.waits, 1); };
  thread.release();
  EXPECT_EQ(sender.subjects.size(), 1u);
}

}  // namespace
