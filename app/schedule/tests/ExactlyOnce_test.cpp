// Every due mail exactly once across crashes, restarts and wrong clocks:
// the scheduler, the worker and the journal over files in memory, a program
// "restarted" from a copy of those files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "delivery/Journal.h"
#include "delivery/MailContent.h"
#include "delivery/MailDispatcher.h"
#include "delivery/MailSender.h"
#include "delivery/RunJournal.h"
#include "platform/ActivityLog.h"
#include "platform/CancelFlag.h"
#include "schedule/RetryPlan.h"
#include "schedule/Scheduler.h"
#include "schedule/SendDays.h"
#include "settings/MailSetting.h"
#include "settings/OccurrenceMarks.h"
#include "settings/SettingsStore.h"
#include "testing/InlineMailWorker.h"
#include "testing/ManualClock.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedMessageBoxes.h"
#include "testing/TestLocalTime.h"

namespace {

const char* const SavePath = "zendrik.dat";
const uint32_t kAllMonths = 0xFFF;
const uint32_t kAllWeekdays = 0x7F;

// A server that has a mail once its end went out. The slots in
// `dropAfterEnd` lose the connection right after that: the attempt is
// unknown, as the dispatcher reports it. A flag raised before the end
// drops the connection as the socket does: the mail never arrives.
class PretendServer : public MailSender {
 public:
  int sendSetting(const MailSetting& setting, const Profile&, ActivityLog& log, int configuredLevel,
                  const char* reason) override {
    log.writeAt(configuredLevel, 1, "%s", reason);
    const int slot = std::atoi(setting.name + 5);  // "slot n"
    reasons.push_back(reason);
    if (beforeEnd_) beforeEnd_(context_);
    unknown_ = false;
    if (cancel_ && cancel_->raised()) return 1;
    delivered.push_back(slot);
    unknown_ = dropAfterEnd.count(slot) != 0;
    return unknown_ ? 1 : 0;
  }
  std::string lastFailureReason() const override {
    return unknown_ ? MailDispatcher::unknownReason() : "";
  }
  bool lastAttemptUnknown() const override { return unknown_; }
  void setCancelFlag(const CancelFlag* cancel) override { cancel_ = cancel; }
  void setBeforeEndOfMessage(void (*callback)(void*), void* context) override {
    beforeEnd_ = callback;
    context_ = context;
  }

  std::vector<int> delivered;
  std::vector<std::string> reasons;
  std::set<int> dropAfterEnd;

 private:
  bool unknown_ = false;
  const CancelFlag* cancel_ = nullptr;
  void (*beforeEnd_)(void*) = nullptr;
  void* context_ = nullptr;
};

// One run of the program over the files: the save file and the journal
// are read as a start reads them.
struct Program {
  Program(MemoryFileSystem& files, ManualClock& clock, MailSender& server)
      : log(clock), store(files, boxes, log), journal(files, log), worker(server, log) {
    store.setSaveFilePath(SavePath);
    std::unique_ptr<OpenedFile> in = store.openSaveFileForRead();
    EXPECT_TRUE(in && store.loadSaveFile(*in) == 0);
    journal.setPath(Journal::pathBeside(SavePath));
    scheduler = std::make_unique<Scheduler>(clock, store, worker.worker, log);
    scheduler->useJournal(&journal);
    worker.home = [this](SendJob& job) { scheduler->runFinished(job); };
  }

  // One run; the names of the mails it told as unknown.
  std::vector<std::string> run(bool startUp) {
    scheduler->checkSchedule(startUp);
    std::vector<std::string> unknown;
    for (const SendFailureList::Entry& e : scheduler->lastRunFailures().entries())
      if (e.reason == MailDispatcher::unknownReason()) unknown.push_back(e.name);
    return unknown;
  }

  ActivityLog log;
  ScriptedMessageBoxes boxes;
  SettingsStore store;
  RunJournal journal;
  InlineMailWorker worker;
  std::unique_ptr<Scheduler> scheduler;
};

struct Setting {
  int slot;
  uint32_t flags;
  std::vector<int> times;
  int32_t holidayRule = 0;
  int32_t lateLimitMinutes = 0;
  uint32_t weekMask = kAllWeekdays;
};

// A save file with the settings (every day, every month) and lastCheck.
void writeSaveFile(MemoryFileSystem& files, const std::vector<Setting>& settings,
                   const LocalTime& lastCheck, int retryFailed = 0) {
  ManualClock clock;
  ActivityLog log(clock);
  ScriptedMessageBoxes boxes;
  SettingsStore store(files, boxes, log);
  store.setSaveFilePath(SavePath);
  store.fillDefaultSlots();
  for (int i = 0; i < SettingsStore::SlotCount; ++i)
    std::snprintf(store.slot(i)->name, MailSetting::NameSize, "slot %d", i);
  for (const Setting& row : settings) {
    MailSetting& s = *store.slot(row.slot);
    s.flags = row.flags;
    s.operation = MailSetting::Or;
    s.weekMask = row.weekMask;
    s.monthMask = kAllMonths;
    s.startDate = 20000101;
    s.endDate = 30000101;
    s.timeMask = 0;
    for (size_t j = 0; j < row.times.size(); ++j) {
      s.sendTimes[j] = row.times[j];
      s.timeMask |= 1u << j;
    }
    s.holidayRule = row.holidayRule;
    s.lateLimitMinutes = row.lateLimitMinutes;
  }
  store.profile().lastCheck = lastCheck;
  store.profile().retryFailed = retryFailed;
  ASSERT_EQ(store.saveAll(), 0);
}

std::string sendLine(const char* when, int i, int j) {
  char line[96];
  std::snprintf(line, sizeof line, "send mail timer: %s: i=%d,j=%d", when, i, j);
  return line;
}

const uint32_t kUnsent = MailSetting::Enabled | MailSetting::SendUnsent;

std::string readAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A copy of the files after every change during one run with three due
// mails, the second of which is dropped after its final dot; a restart
// from each copy. Each mail reaches the server exactly once, except the
// dropped one when the copy was taken between its end going out and its
// delivery: that one is told as unknown and never sent again.
TEST(ExactlyOnce, CrashAfterEveryFileOperationOfARun) {
  const uint32_t unsent = MailSetting::Enabled | MailSetting::SendUnsent;
  MemoryFileSystem files;
  writeSaveFile(files, {{0, unsent, {930}}, {1, unsent, {930}}, {2, unsent, {930}}},
                at(2026, 12, 14, 9, 29));

  struct Copy {
    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<int> delivered;  // before the copy was taken
  };
  std::vector<Copy> copies;
  ManualClock clock(at(2026, 12, 14, 9, 30, 10));
  PretendServer server;
  server.dropAfterEnd = {1};
  files.afterChange = [&] { copies.push_back({files.files, server.delivered}); };
  {
    Program program(files, clock, server);
    EXPECT_EQ(program.run(false), std::vector<std::string>{"slot 1"});
  }
  files.afterChange = nullptr;
  ASSERT_EQ(server.delivered, (std::vector<int>{0, 1, 2}));
  ASSERT_GT(copies.size(), 12u);  // at least the journal's four writes per mail

  for (size_t k = 0; k < copies.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "copy " << k);
    MemoryFileSystem restartFiles;
    restartFiles.files = copies[k].files;
    // The mail whose end the journal says went out (the crash came between
    // that note and the reply): the restart tells it and never sends it.
    Journal journal;
    int endSent = -1;
    if (Journal::load(restartFiles, Journal::pathBeside(SavePath), journal))
      for (const JournalEntry& e : journal.run)
        if (e.state == JournalEntry::EndSent) endSent = e.slot;
    PretendServer after;
    after.dropAfterEnd = {1};
    ManualClock later(at(2026, 12, 14, 9, 31, 5));
    Program program(restartFiles, later, after);
    std::vector<std::string> told = program.run(true);
    later.set(at(2026, 12, 14, 9, 32, 5));
    program.run(false);

    std::map<int, int> count;
    for (int slot : copies[k].delivered) count[slot]++;
    for (int slot : after.delivered) count[slot]++;
    for (int slot = 0; slot < 3; ++slot) {
      SCOPED_TRACE(testing::Message() << "slot " << slot);
      if (slot == endSent) {
        EXPECT_LE(count[slot], 1);
        EXPECT_EQ(std::count(after.delivered.begin(), after.delivered.end(), slot), 0);
      } else {
        EXPECT_EQ(count[slot], 1);
      }
    }
    // Told as unknown: the one whose end had been sent, and the dropped one
    // when the restart sent it itself.
    std::vector<std::string> expectTold;
    if (endSent >= 0) expectTold.push_back("slot " + std::to_string(endSent));
    if (std::count(after.delivered.begin(), after.delivered.end(), 1) != 0)
      expectTold.push_back("slot 1");
    EXPECT_EQ(told, expectTold);
  }
}

// A journal that cannot be written from some point of a run on: one write
// that fails, or the file held by another program from then on (nothing
// written, nothing removed). The program exits normally and starts again
// with the files as they are: each mail reaches the server exactly once,
// except one whose end the journal recorded before it broke, which goes at
// most once and is told as unknown. A mail held back is told once, under
// the journal's name.
TEST(ExactlyOnce, AJournalThatCannotBeWrittenFromAnyPointOfARun) {
  const std::string journalPath = Journal::pathBeside(SavePath);
  int writes = 0;
  int changes = 0;
  {
    // How many writes and changes a run makes when nothing fails.
    MemoryFileSystem files;
    writeSaveFile(files, {{0, kUnsent, {930}}, {1, kUnsent, {931}}, {2, kUnsent, {932}}},
                  at(2026, 12, 14, 9, 29));
    files.writeCount = 0;
    files.afterChange = [&] { ++changes; };
    ManualClock clock(at(2026, 12, 14, 9, 32, 10));
    PretendServer server;
    Program program(files, clock, server);
    program.run(false);
    writes = files.writeCount;
    files.afterChange = nullptr;
  }
  ASSERT_GT(writes, 9);
  struct Case {
    bool held;  // held from change `at` on; else the write `at` fails once
    int at;
  };
  std::vector<Case> cases;
  for (int n = 1; n <= writes; ++n) cases.push_back({false, n});
  for (int k = 1; k <= changes; ++k) cases.push_back({true, k});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.held ? "held from change " : "failed write ") << c.at);
    MemoryFileSystem files;
    writeSaveFile(files, {{0, kUnsent, {930}}, {1, kUnsent, {931}}, {2, kUnsent, {932}}},
                  at(2026, 12, 14, 9, 29));
    files.writeCount = 0;
    int change = 0;
    if (c.held) {
      files.afterChange = [&] {
        if (++change == c.at) files.held.insert(journalPath);
      };
    } else {
      files.failWriteAt = c.at;
    }
    ManualClock clock(at(2026, 12, 14, 9, 32, 10));
    PretendServer server;
    bool heldBackTold = false;
    {
      Program program(files, clock, server);
      program.run(false);
      for (const SendFailureList::Entry& e : program.scheduler->lastRunFailures().entries())
        heldBackTold = heldBackTold || e.name == Journal::FileName;
      // Exit: as the sending host stops.
      program.scheduler->keepCutShortForNextStart();
    }
    files.afterChange = nullptr;
    files.failWriteAt = 0;
    files.held.clear();
    const bool heldBack = server.delivered.size() < 3u;
    EXPECT_EQ(heldBackTold, heldBack);

    PretendServer after;
    ManualClock later(at(2026, 12, 14, 9, 33, 5));
    Program program(files, later, after);
    std::vector<std::string> told = program.run(true);
    later.set(at(2026, 12, 14, 9, 34, 5));
    program.run(false);
    for (int slot = 0; slot < 3; ++slot) {
      SCOPED_TRACE(testing::Message() << "slot " << slot);
      const auto count = std::count(server.delivered.begin(), server.delivered.end(), slot) +
                         std::count(after.delivered.begin(), after.delivered.end(), slot);
      if (std::count(told.begin(), told.end(), "slot " + std::to_string(slot)) != 0)
        EXPECT_LE(count, 1);
      else
        EXPECT_EQ(count, 1);
    }
  }
}

// A run cut off between its mails goes on at the next start for settings
// without SendUnsent too: those mails fell due while the program ran.
TEST(ExactlyOnce, TheRestOfAnInterruptedRunGoesWhateverSendUnsentSays) {
  MemoryFileSystem files;
  writeSaveFile(files, {{0, MailSetting::Enabled, {930}}, {1, MailSetting::Enabled, {930}}},
                at(2026, 12, 14, 9, 29));
  std::map<std::string, std::vector<uint8_t>> crashed;
  ManualClock clock(at(2026, 12, 14, 9, 30, 10));
  PretendServer server;
  // The copy taken when the second mail is about to connect.
  int inFlightMarks = 0;
  files.afterChange = [&] {
    Journal journal;
    if (crashed.empty() && Journal::load(files, Journal::pathBeside(SavePath), journal) &&
        journal.run.size() == 1 && journal.run[0].state == JournalEntry::InFlight &&
        ++inFlightMarks == 1)
      crashed = files.files;
  };
  {
    Program program(files, clock, server);
    program.run(false);
  }
  files.afterChange = nullptr;
  ASSERT_FALSE(crashed.empty());
  MemoryFileSystem restartFiles;
  restartFiles.files = crashed;
  PretendServer after;
  ManualClock later(at(2026, 12, 14, 9, 45));
  Program program(restartFiles, later, after);
  program.run(true);
  EXPECT_EQ(after.reasons, std::vector<std::string>{sendLine("2026/12/14 09:30", 2, 0)});
}

// The rest of an interrupted run is the setting as saved now: one disabled
// or changed between the crash and the restart drops its mail, as a retry
// would be dropped, and says so in the log.
TEST(ExactlyOnce, TheRestOfAnInterruptedRunDropsASettingChangedSince) {
  const char* const logPath = "ExactlyOnce_resumed.log";
  const struct {
    const char* name;
    void (*edit)(MailSetting&);
    bool sent;
  } cases[] = {
      {"unchanged", [](MailSetting&) {}, true},
      {"disabled", [](MailSetting& s) { s.flags &= ~MailSetting::Enabled; }, false},
      {"subject changed", [](MailSetting& s) { std::strcpy(s.subject, "changed"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    writeSaveFile(files, {{0, kUnsent, {930}}, {1, kUnsent, {930}}}, at(2026, 12, 14, 9, 29));
    // The files as they were when the second mail was about to connect.
    std::map<std::string, std::vector<uint8_t>> crashed;
    files.afterChange = [&] {
      Journal journal;
      if (crashed.empty() && Journal::load(files, Journal::pathBeside(SavePath), journal) &&
          journal.run.size() == 1 && journal.run[0].state == JournalEntry::InFlight)
        crashed = files.files;
    };
    ManualClock clock(at(2026, 12, 14, 9, 30, 10));
    PretendServer server;
    {
      Program program(files, clock, server);
      program.run(false);
    }
    ASSERT_FALSE(crashed.empty());
    MemoryFileSystem restartFiles;
    restartFiles.files = crashed;
    PretendServer after;
    ManualClock later(at(2026, 12, 14, 9, 45));
    Program program(restartFiles, later, after);
    program.store.profile().logLevel = 1;
    ASSERT_TRUE(program.log.open(logPath));
    c.edit(*program.store.slot(1));
    ASSERT_EQ(program.store.saveAll(), 0);
    program.run(true);
    program.log.close();
    EXPECT_EQ(after.delivered, c.sent ? std::vector<int>{1} : std::vector<int>{});
    EXPECT_EQ(
        readAll(logPath).find("resend dropped: 2026/12/14 09:30: i=2,j=0") != std::string::npos,
        !c.sent);
    std::remove(logPath);
  }
}

struct Step {
  LocalTime now;
  bool restart;  // a new start (a start-up run) from the files as they are
  // Seconds on the tick count since the case began; -1: as much as the
  // clock shows passed.
  int tick = -1;
};

struct RestartCase {
  const char* name;
  std::vector<Setting> settings;
  LocalTime lastCheck;
  std::vector<Step> steps;
  std::vector<std::string> sends;
};

const RestartCase kRestarts[] = {
    // A dead clock battery boots in 2000; the next start has the right
    // time: only the minutes after the last one examined.
    {"boot in 2000, then the right time",
     {{0, kUnsent, {0, 900, 1000, 1001, 1002, 2359}}},
     at(2026, 12, 12, 10, 0),
     {{at(2026, 12, 12, 10, 0, 30), true},
      {at(2000, 1, 1, 0, 0, 5), true},
      {at(2000, 1, 1, 0, 1, 5), false},
      {at(2026, 12, 12, 10, 2, 10), true}},
     {sendLine("2026/12/12 10:01", 1, 3), sendLine("2026/12/12 10:02", 1, 4)}},
    // A start on an earlier day sends nothing, and the later start walks
    // on from the latest minute examined.
    {"start on an earlier day",
     {{0, MailSetting::Enabled, {1000, 1003}}, {1, kUnsent, {1001}}},
     at(2026, 12, 12, 10, 0),
     {{at(2026, 12, 12, 10, 0, 30), true},
      {at(2026, 12, 10, 9, 59), true},
      {at(2026, 12, 10, 10, 2), false},
      {at(2026, 12, 12, 10, 2, 30), true},
      {at(2026, 12, 12, 10, 3, 5), false}},
     {sendLine("2026/12/12 10:01", 2, 0), sendLine("2026/12/12 10:03", 1, 1)}},
    // The same day behind the latest minute examined: nothing is repeated
    // after a restart.
    {"restart earlier the same day",
     {{0, MailSetting::Enabled, {1000, 1003}}},
     at(2026, 12, 12, 9, 59),
     {{at(2026, 12, 12, 10, 4), true},
      {at(2026, 12, 12, 10, 4, 30), false},
      {at(2026, 12, 12, 9, 58), true},
      {at(2026, 12, 12, 10, 0, 5), false},
      {at(2026, 12, 12, 10, 4, 10), false},
      {at(2026, 12, 12, 10, 5), false}},
     {}},
    // A start a day ahead sends what an absence would (only SendUnsent);
    // after the correction nothing it examined goes again.
    {"a day ahead, then corrected",
     {{0, kUnsent, {2359}}, {1, MailSetting::Enabled, {1001}}},
     at(2026, 12, 12, 10, 0),
     {{at(2026, 12, 12, 10, 0, 30), true},
      {at(2026, 12, 13, 10, 0, 30), true},
      {at(2026, 12, 12, 10, 1, 10), true},
      {at(2026, 12, 12, 23, 59, 10), false},
      {at(2026, 12, 13, 10, 1, 10), false}},
     {sendLine("2026/12/12 23:59", 1, 0), sendLine("2026/12/13 10:01", 2, 0)}},
    // While running, the clock is a year ahead for one run (the tick count
    // says a minute passed): nothing of that year, and once the clock is
    // right the minutes since the last real one go, then the day goes on.
    {"a year ahead for one run, then corrected",
     {{0, MailSetting::Enabled, {1001, 1002}}, {1, kUnsent, {2359}}},
     at(2026, 12, 12, 10, 0),
     {{at(2026, 12, 12, 10, 0, 30), true, 0},
      {at(2027, 12, 12, 10, 1, 30), false, 60},
      {at(2026, 12, 12, 10, 2, 30), false, 120},
      {at(2026, 12, 12, 10, 3, 0), true, 150},
      {at(2026, 12, 12, 23, 59, 10), false, 50320}},
     {sendLine("2026/12/12 10:01", 1, 0), sendLine("2026/12/12 10:02", 1, 1),
      sendLine("2026/12/12 23:59", 2, 0)}},
    // Moved forward for good: the two days jumped over are not caught up,
    // the runs go on from the new time.
    {"two days ahead for good",
     {{0, MailSetting::Enabled, {1001, 1200}}, {1, kUnsent, {2359}}},
     at(2026, 12, 12, 10, 0),
     {{at(2026, 12, 12, 10, 0, 30), true, 0},
      {at(2026, 12, 14, 10, 0, 30), false, 60},
      {at(2026, 12, 14, 10, 1, 30), false, 120},
      {at(2026, 12, 14, 10, 2, 30), true, 180}},
     {sendLine("2026/12/14 10:01", 1, 0)}},
};

TEST(ExactlyOnce, RestartsWithAWrongClock) {
  for (const RestartCase& c : kRestarts) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    writeSaveFile(files, c.settings, c.lastCheck);
    PretendServer server;
    ManualClock clock;
    std::unique_ptr<Program> program;
    for (const Step& step : c.steps) {
      clock.set(step.now);
      if (step.tick >= 0) clock.setTicks(uint64_t(1) << 40 | uint64_t(step.tick) * 1000u);
      if (step.restart || !program) {
        program.reset();
        program = std::make_unique<Program>(files, clock, server);
      }
      program->run(step.restart);
    }
    EXPECT_EQ(server.reasons, c.sends);
  }
}

TEST(ExactlyOnce, AClockMovedForwardIsLoggedOnce) {
  const char* const logPath = "ExactlyOnce_test.log";
  std::remove(logPath);
  MemoryFileSystem files;
  writeSaveFile(files, {{0, MailSetting::Enabled, {1001}}}, at(2026, 12, 12, 10, 0));
  PretendServer server;
  ManualClock clock(at(2026, 12, 12, 10, 0, 30));
  clock.setTicks(5000000);
  {
    Program program(files, clock, server);
    program.store.profile().logLevel = 1;
    ASSERT_TRUE(program.log.open(logPath));
    program.run(true);
    clock.set(at(2027, 12, 12, 10, 1, 30));
    clock.setTicks(5060000);
    program.run(false);
    EXPECT_TRUE(program.scheduler->clockJumped());
    clock.set(at(2027, 12, 12, 10, 2, 30));
    clock.setTicks(5120000);
    program.run(false);
    program.log.close();
  }
  std::ifstream in(logPath, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string line = "clock moved: 2026/12/12 10:00 -> 2027/12/12 10:01";
  ASSERT_NE(all.find(line), std::string::npos) << all;
  EXPECT_EQ(all.find(line), all.rfind(line));
  std::remove(logPath);
}

// A server whose answers to each slot's attempts are scripted: 0 takes the
// mail, 1 fails it for a passing reason, 2 for a lasting one; the last
// answer repeats.
class FlakyServer : public MailSender {
 public:
  int sendSetting(const MailSetting& setting, const Profile&, ActivityLog& log, int configuredLevel,
                  const char* reason) override {
    log.writeAt(configuredLevel, 1, "%s", reason);
    const int slot = std::atoi(setting.name + 5);
    reasons.push_back(reason);
    std::vector<int>& answers = script[slot];
    answer_ = answers.empty() ? 0 : answers.front();
    if (answers.size() > 1) answers.erase(answers.begin());
    if (answer_ == 0) delivered.push_back(slot);
    if (during) during();
    return answer_ == 0 ? 0 : 1;
  }
  std::string lastFailureReason() const override { return answer_ ? "reason" : ""; }
  FailureClass::Kind lastFailureKind() const override {
    return answer_ == 1 ? FailureClass::Passing : FailureClass::Lasting;
  }
  std::string lastToldReason() const override { return answer_ ? "told" : ""; }
  void setContent(const MailContent* content) override {
    if (content) subjects.push_back(content->subject);
  }

  std::map<int, std::vector<int>> script;
  std::function<void()> during;  // called within each attempt
  std::vector<int> delivered;
  std::vector<std::string> reasons;
  std::vector<std::string> subjects;  // each attempt's, dates filled in

 private:
  int answer_ = 0;
};

// One program over the files, logging at level 1 to a file.
struct RetryProgram : Program {
  RetryProgram(MemoryFileSystem& files, ManualClock& clock, FlakyServer& server, const char* path)
      : Program(files, clock, server) {
    store.profile().logLevel = 1;
    EXPECT_TRUE(log.open(path));
  }
  ~RetryProgram() { log.close(); }
};

std::string resendLine(const char* when, int i, int j, int attempt) {
  char line[112];
  std::snprintf(line, sizeof line, "resend mail timer: %s: i=%d,j=%d (%d)", when, i, j, attempt);
  return line;
}

// Runs every minute from..until (inclusive), the seconds at 5.
void everyMinute(Program& program, ManualClock& clock, const LocalTime& from, int minutes) {
  for (int m = 0; m < minutes; ++m) {
    LocalTime t = RetryPlan::timeOf(RetryPlan::minutesOf(from) + m);
    t.second = 5;
    clock.set(t);
    program.run(false);
  }
}

// A mail that keeps failing for a passing reason goes again 1, 5, 15 and 60
// minutes after its first failure, then hourly, up to a day after its due
// time; then the program gives up. Told twice: at the first failure with
// when it goes again, and at the give-up.
TEST(Retry, BacksOffToTheGiveUp) {
  const char* const logPath = "Retry_backoff.log";
  MemoryFileSystem files;
  writeSaveFile(files, {{0, MailSetting::Enabled, {930}}}, at(2026, 12, 14, 9, 29), 1);
  FlakyServer server;
  server.script[0] = {1};
  ManualClock clock(at(2026, 12, 14, 9, 29, 30));
  std::vector<std::string> told;
  {
    RetryProgram program(files, clock, server, logPath);
    program.run(true);
    for (int m = 0; m < 25 * 60 + 5; ++m) {
      LocalTime t = RetryPlan::timeOf(RetryPlan::minutesOf(at(2026, 12, 14, 9, 30)) + m);
      t.second = 5;
      clock.set(t);
      program.run(false);
      for (const SendFailureList::Entry& e : program.scheduler->lastRunFailures().entries())
        if (e.due.day == 14) told.push_back(e.reason);
    }
  }
  std::vector<std::string> expected = {sendLine("2026/12/14 09:30", 1, 0)};
  int attempt = 2;
  // At 09:31, 09:35 and 09:45, then hourly from 10:30 to 09:30 the next day.
  for (int k = 0; k < 3 + 24; ++k)
    expected.push_back(resendLine("2026/12/14 09:30", 1, 0, attempt++));
  std::vector<std::string> firstOccurrence;
  for (const std::string& r : server.reasons)
    if (r.find("2026/12/14 09:30") != std::string::npos) firstOccurrence.push_back(r);
  EXPECT_EQ(firstOccurrence, expected);
  EXPECT_EQ(told, (std::vector<std::string>{"told（09:31 に再試行）", "再試行を終了しました"}));
  const std::string log = readAll(logPath);
  EXPECT_NE(log.find("resend given up: 2026/12/14 09:30: i=1,j=0 (28)"), std::string::npos);
  // The times of the attempts, from the log lines before each reason line.
  std::vector<std::string> times;
  for (size_t at = log.find("mail timer: 2026/12/14 09:30"); at != std::string::npos;
       at = log.find("mail timer: 2026/12/14 09:30", at + 1)) {
    const size_t line = log.rfind('\n', at) + 1;
    times.push_back(log.substr(line + 11, 5));
  }
  ASSERT_EQ(times.size(), 28u);
  EXPECT_EQ(std::vector<std::string>(times.begin(), times.begin() + 6),
            (std::vector<std::string>{"09:30", "09:31", "09:35", "09:45", "10:30", "11:30"}));
  EXPECT_EQ(times.back(), "09:30");  // a day after the due time, the last
  std::remove(logPath);
}

// Off: one attempt. A lasting failure: one attempt. A setting changed
// before its retry: the retry is dropped, and logged.
TEST(Retry, OffLastingAndChangedMeanOneAttempt) {
  const char* const logPath = "Retry_once.log";
  struct Case {
    const char* name;
    int retryFailed;
    int answer;
    bool change;
  } cases[] = {{"off", 0, 1, false}, {"lasting", 1, 2, false}, {"changed", 1, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    writeSaveFile(files, {{0, MailSetting::Enabled, {930}}}, at(2026, 12, 14, 9, 29),
                  c.retryFailed);
    FlakyServer server;
    server.script[0] = {c.answer};
    ManualClock clock(at(2026, 12, 14, 9, 30, 5));
    {
      RetryProgram program(files, clock, server, logPath);
      program.run(false);
      if (c.change) {
        std::strcpy(program.store.slot(0)->subject, "changed");
        ASSERT_EQ(program.store.saveAll(), 0);
      }
      everyMinute(program, clock, at(2026, 12, 14, 9, 31), 120);
    }
    EXPECT_EQ(server.reasons, std::vector<std::string>{sendLine("2026/12/14 09:30", 1, 0)});
    EXPECT_EQ(
        readAll(logPath).find("resend dropped: 2026/12/14 09:30: i=1,j=0") != std::string::npos,
        c.change);
    std::remove(logPath);
  }
}

// A machine that slept six hours past the first retries wakes with every
// step of the plan behind it: one try at the wake-up, then the plan's next
// step after it (16:30, seven hours after the first failure), not one try
// per tick until the plan has caught up.
TEST(Retry, AWakeUpAfterHoursTriesOnceThenTheNextStep) {
  const char* const logPath = "Retry_wake.log";
  MemoryFileSystem files;
  writeSaveFile(files, {{0, MailSetting::Enabled, {930}}}, at(2026, 12, 14, 9, 29), 1);
  FlakyServer server;
  server.script[0] = {1};
  ManualClock clock(at(2026, 12, 14, 9, 30, 5));
  {
    RetryProgram program(files, clock, server, logPath);
    program.run(false);
    program.scheduler->suspend();
    clock.set(at(2026, 12, 14, 15, 40, 5));
    program.scheduler->resume();
    everyMinute(program, clock, at(2026, 12, 14, 15, 41), 60);
  }
  EXPECT_EQ(server.reasons, (std::vector<std::string>{sendLine("2026/12/14 09:30", 1, 0),
                                                      resendLine("2026/12/14 09:30", 1, 0, 2),
                                                      resendLine("2026/12/14 09:30", 1, 0, 3)}));
  const std::string log = readAll(logPath);
  EXPECT_NE(log.find("2026/12/14 16:30:05 " + resendLine("2026/12/14 09:30", 1, 0, 3)),
            std::string::npos)
      << log;
  std::remove(logPath);
}

// An occurrence later than its setting's limit is never sent: at start-up
// after an absence, after a sleep, and as a retry. Logged and told once.
TEST(Retry, LaterThanTheLimitIsSkippedAtStartUpAfterSleepAndAsARetry) {
  const char* const logPath = "Retry_late.log";
  const struct {
    const char* name;
    int limit;
    std::vector<std::string> sends;
  } cases[] = {
      {"no limit",
       0,
       {sendLine("2026/12/14 09:30", 1, 0), resendLine("2026/12/14 09:30", 1, 0, 2),
        resendLine("2026/12/14 09:30", 1, 0, 3), resendLine("2026/12/14 09:30", 1, 0, 4),
        resendLine("2026/12/14 09:30", 1, 0, 5), sendLine("2026/12/15 09:30", 1, 0),
        sendLine("2026/12/16 09:30", 1, 0)}},
      // The retry at 10:30 is an hour late; the mail of the 15th is found
      // by the start-up at 12:00, of the 16th after waking at 11:00.
      {"an hour",
       60,
       {sendLine("2026/12/14 09:30", 1, 0), resendLine("2026/12/14 09:30", 1, 0, 2),
        resendLine("2026/12/14 09:30", 1, 0, 3), resendLine("2026/12/14 09:30", 1, 0, 4)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    writeSaveFile(files, {{0, kUnsent, {930}, 0, c.limit}}, at(2026, 12, 14, 9, 29), 1);
    FlakyServer server;
    server.script[0] = {1, 1, 1, 1, 0};
    ManualClock clock(at(2026, 12, 14, 9, 30, 5));
    int lateTold = 0;
    auto countTold = [&lateTold](const Scheduler& scheduler) {
      for (const SendFailureList::Entry& e : scheduler.lastRunFailures().entries())
        lateTold += e.reason == Scheduler::LateText ? 1 : 0;
    };
    {
      RetryProgram program(files, clock, server, logPath);
      for (int m = 0; m < 70; ++m) {
        LocalTime t = RetryPlan::timeOf(RetryPlan::minutesOf(at(2026, 12, 14, 9, 30)) + m);
        t.second = 5;
        clock.set(t);
        program.run(false);
        countTold(*program.scheduler);
      }
    }
    clock.set(at(2026, 12, 15, 12, 0, 5));
    {
      RetryProgram program(files, clock, server, logPath);
      program.run(true);
      countTold(*program.scheduler);
      program.scheduler->suspend();
      clock.set(at(2026, 12, 16, 11, 0, 5));
      program.scheduler->resume();
      countTold(*program.scheduler);
    }
    EXPECT_EQ(server.reasons, c.sends);
    const std::string log = readAll(logPath);
    if (c.limit == 0) {
      EXPECT_EQ(log.find("skipped late"), std::string::npos);
      EXPECT_EQ(lateTold, 0);
    } else {
      EXPECT_EQ(lateTold, 3);
      for (const char* day : {"2026/12/14", "2026/12/15", "2026/12/16"})
        EXPECT_NE(log.find(std::string("skipped late: ") + day + " 09:30: i=1,j=0"),
                  std::string::npos)
            << day << "\n"
            << log;
    }
    std::remove(logPath);
  }
}

// A mail due on a holiday with the rule to send on the business day before
// goes on that day, at its time, once.
TEST(ExactlyOnce, AMailDueOnAHolidayGoesTheBusinessDayBefore) {
  MemoryFileSystem files;
  // 春分の日 2026 is Friday 3/20.
  writeSaveFile(files, {{0, MailSetting::Enabled, {930}, SendDays::Previous}},
                at(2026, 3, 18, 23, 0));
  PretendServer server;
  ManualClock clock(at(2026, 3, 19, 9, 29, 30));
  Program program(files, clock, server);
  program.run(true);
  for (const LocalTime& t : {at(2026, 3, 19, 9, 30, 5), at(2026, 3, 19, 9, 31, 5),
                             at(2026, 3, 20, 9, 30, 5), at(2026, 3, 20, 9, 31, 5)}) {
    clock.set(t);
    program.run(false);
  }
  // Due every day: 3/19 sends once for itself and the holiday after it.
  EXPECT_EQ(server.reasons, std::vector<std::string>{sendLine("2026/03/19 09:30", 1, 0)});
}

// The journal cannot be written from within the failed attempt until the
// program exits: the retry it could not record is written at exit and goes
// on its plan after the restart, as a retry.
TEST(Retry, ARetryTheJournalCouldNotTakeIsWrittenAtExit) {
  const char* const logPath = "Retry_unwritten.log";
  MemoryFileSystem files;
  writeSaveFile(files, {{0, MailSetting::Enabled, {930}}}, at(2026, 12, 14, 9, 29), 1);
  FlakyServer server;
  server.script[0] = {1, 0};
  server.during = [&] { files.failOpenForWrite = true; };
  ManualClock clock(at(2026, 12, 14, 9, 30, 5));
  {
    RetryProgram program(files, clock, server, logPath);
    program.run(false);
    server.during = nullptr;
    files.failOpenForWrite = false;
    program.scheduler->keepCutShortForNextStart();
  }
  clock.set(at(2026, 12, 14, 9, 31, 5));
  RetryProgram program(files, clock, server, logPath);
  program.run(true);
  program.log.close();
  EXPECT_EQ(server.reasons, (std::vector<std::string>{sendLine("2026/12/14 09:30", 1, 0),
                                                      resendLine("2026/12/14 09:30", 1, 0, 2)}));
  std::remove(logPath);
}

// While the server backs off, the other mails wait behind its retry: the
// run's later mail is not attempted, nor is a mail due before the retry;
// all go at the retry, in order. A restart keeps the pending retries: they
// go once, without SendUnsent.
TEST(Retry, MailsWaitBehindTheServerAndRetriesSurviveARestart) {
  const char* const logPath = "Retry_wait.log";
  MemoryFileSystem files;
  writeSaveFile(files,
                {{0, MailSetting::Enabled, {930}},
                 {1, MailSetting::Enabled, {930}},
                 {2, MailSetting::Enabled, {933}}},
                at(2026, 12, 14, 9, 29), 1);
  FlakyServer server;
  server.script[0] = {1, 1, 0};  // fails at 09:30 and 09:31, then goes
  ManualClock clock(at(2026, 12, 14, 9, 30, 5));
  {
    RetryProgram program(files, clock, server, logPath);
    program.run(false);
    EXPECT_EQ(server.reasons, std::vector<std::string>{sendLine("2026/12/14 09:30", 1, 0)});
    // 09:31: slot 0 fails again, slot 1 behind it; 09:33: slot 2 waits
    // for the retry at 09:35.
    everyMinute(program, clock, at(2026, 12, 14, 9, 31), 3);
    EXPECT_EQ(program.scheduler->pendingRetries().size(), 3u);
  }
  // Stopped until 09:40: the start-up run sends all three, whatever
  // SendUnsent says.
  clock.set(at(2026, 12, 14, 9, 40, 5));
  RetryProgram program(files, clock, server, logPath);
  program.run(true);
  everyMinute(program, clock, at(2026, 12, 14, 9, 41), 30);
  program.log.close();
  EXPECT_EQ(server.reasons,
            (std::vector<std::string>{
                sendLine("2026/12/14 09:30", 1, 0), resendLine("2026/12/14 09:30", 1, 0, 2),
                resendLine("2026/12/14 09:30", 1, 0, 3), sendLine("2026/12/14 09:30", 2, 0),
                sendLine("2026/12/14 09:33", 3, 0)}));
  EXPECT_EQ(server.delivered, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(program.scheduler->pendingRetries().empty());
  std::remove(logPath);
}

// The marks as the plan window leaves them: set in the store and saved with
// the header.
void saveMarks(MemoryFileSystem& files, const std::vector<OccurrenceMarks::Mark>& marks) {
  ManualClock clock;
  ActivityLog log(clock);
  ScriptedMessageBoxes boxes;
  SettingsStore store(files, boxes, log);
  store.setSaveFilePath(SavePath);
  std::unique_ptr<OpenedFile> in = store.openSaveFileForRead();
  ASSERT_TRUE(in && store.loadSaveFile(*in) == 0);
  in.reset();
  OccurrenceMarks all = store.marks();
  for (const OccurrenceMarks::Mark& mark : marks) all.set(mark);
  store.setMarks(all);
  ASSERT_EQ(store.saveProfile(), 0);
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

enum class Run { Tick, StartUp, WakeUp };
struct MarkStep {
  LocalTime now;
  Run run;
};

// An occurrence skipped in the plan never goes: not at its time, not caught
// up at a start or after sleep, whichever send time of the setting or other
// setting comes with it. The mark names it by the day it goes on: a Friday
// mail moved to Thursday by its holiday rule (2026/3/20 is 春分の日) is
// skipped by a mark on Thursday. Logged once at level 1.
TEST(Marks, ASkippedOccurrenceIsNotSentNorCaughtUp) {
  const char* const logPath = "Marks_skipped.log";
  const uint32_t friday = 1u << 5;
  const struct {
    const char* name;
    LocalTime lastCheck;
    std::vector<MarkStep> steps;
    std::vector<std::string> sends;
  } cases[] = {
      {"at its time",
       at(2026, 3, 19, 9, 29),
       {{at(2026, 3, 19, 9, 30, 5), Run::Tick},
        {at(2026, 3, 19, 9, 31, 5), Run::Tick},
        {at(2026, 3, 19, 17, 0, 5), Run::Tick}},
       {sendLine("2026/03/19 09:30", 2, 0), sendLine("2026/03/19 17:00", 1, 1)}},
      {"caught up at a start",
       at(2026, 3, 18, 23, 0),
       {{at(2026, 3, 19, 18, 0, 5), Run::StartUp}},
       {sendLine("2026/03/19 17:00", 1, 1), sendLine("2026/03/19 09:30", 2, 0)}},
      {"caught up after sleep",
       at(2026, 3, 19, 9, 0),
       {{at(2026, 3, 19, 9, 0, 5), Run::Tick}, {at(2026, 3, 19, 18, 0, 5), Run::WakeUp}},
       {sendLine("2026/03/19 17:00", 1, 1), sendLine("2026/03/19 09:30", 2, 0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    writeSaveFile(files,
                  {{0, kUnsent, {930, 1700}, SendDays::Previous, 0, friday}, {1, kUnsent, {930}}},
                  c.lastCheck);
    saveMarks(files, {{0, 20260319, 930, OccurrenceMarks::Skipped},
                      // The day it was due names no occurrence that goes.
                      {0, 20260320, 1700, OccurrenceMarks::Skipped}});
    FlakyServer server;
    ManualClock clock;
    {
      RetryProgram program(files, clock, server, logPath);
      for (const MarkStep& step : c.steps) {
        if (step.run == Run::WakeUp) {
          program.scheduler->suspend();
          clock.set(step.now);
          program.scheduler->resume();
          continue;
        }
        clock.set(step.now);
        program.run(step.run == Run::StartUp);
      }
    }
    EXPECT_EQ(server.reasons, c.sends);
    EXPECT_EQ(countOf(readAll(logPath), "skipped by user: 2026/03/19 09:30: i=1,j=0"), 1u);
    std::remove(logPath);
  }
}

// A retry of an occurrence skipped after it failed is dropped at once, and
// logged; the setting's next occurrence goes as ever.
TEST(Marks, ARetryOfASkippedOccurrenceIsDropped) {
  const char* const logPath = "Marks_retry.log";
  MemoryFileSystem files;
  writeSaveFile(files, {{0, MailSetting::Enabled, {930, 1000}}}, at(2026, 12, 14, 9, 29), 1);
  FlakyServer server;
  server.script[0] = {1, 0};
  ManualClock clock(at(2026, 12, 14, 9, 30, 5));
  {
    RetryProgram program(files, clock, server, logPath);
    program.run(false);
    ASSERT_EQ(program.scheduler->pendingRetries().size(), 1u);
    OccurrenceMarks marks;
    marks.set({0, 20261214, 930, OccurrenceMarks::Skipped});
    program.store.setMarks(marks);
    ASSERT_EQ(program.store.saveProfile(), 0);
    everyMinute(program, clock, at(2026, 12, 14, 9, 31), 30);
    EXPECT_TRUE(program.scheduler->pendingRetries().empty());
  }
  EXPECT_EQ(server.reasons, (std::vector<std::string>{sendLine("2026/12/14 09:30", 1, 0),
                                                      sendLine("2026/12/14 10:00", 1, 1)}));
  EXPECT_EQ(countOf(readAll(logPath), "skipped by user: 2026/12/14 09:30: i=1,j=0"), 1u);
  std::remove(logPath);
}

// Each save of the last check drops the marks of days before yesterday, by
// the minute it stores: a clock run a year ahead for one run takes none.
TEST(Marks, TheSaveOfTheLastCheckPrunesMarksOfDaysGone) {
  const char* const logPath = "Marks_prune.log";
  const OccurrenceMarks::Mark twoDaysBefore = {0, 20261212, 930, OccurrenceMarks::Skipped};
  const OccurrenceMarks::Mark dayBefore = {0, 20261213, 930, OccurrenceMarks::Skipped};
  const OccurrenceMarks::Mark later = {0, 20261220, 930, OccurrenceMarks::SentEarly};
  const struct {
    const char* name;
    LocalTime now;
    int tick;  // seconds after the first run on the tick count, -1: as the clock
    std::vector<OccurrenceMarks::Mark> kept;
  } cases[] = {
      {"the same day", at(2026, 12, 14, 8, 1, 5), -1, {dayBefore, later}},
      {"a day later", at(2026, 12, 15, 8, 0, 5), -1, {later}},
      {"the next week", at(2026, 12, 22, 8, 0, 5), -1, {}},
      {"a clock a year ahead", at(2027, 12, 14, 8, 1, 5), 60, {dayBefore, later}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    writeSaveFile(files, {{0, MailSetting::Enabled, {930}}}, at(2026, 12, 14, 7, 0));
    saveMarks(files, {twoDaysBefore, dayBefore, later});
    FlakyServer server;
    ManualClock clock(at(2026, 12, 14, 8, 0, 5));
    clock.setTicks(uint64_t(1) << 40);
    {
      RetryProgram program(files, clock, server, logPath);
      program.run(true);
      // The start-up's own save: the day before the 14th is kept.
      EXPECT_EQ(program.store.marks().all(),
                (std::vector<OccurrenceMarks::Mark>{dayBefore, later}));
      clock.set(c.now);
      clock.setTicks((uint64_t(1) << 40) +
                     uint64_t(c.tick >= 0 ? c.tick
                                          : RetryPlan::minutesOf(c.now) -
                                                RetryPlan::minutesOf(at(2026, 12, 14, 8, 0))) *
                         (c.tick >= 0 ? 1000u : 60000u));
      program.run(false);
    }
    Program reloaded(files, clock, server);
    EXPECT_EQ(reloaded.store.marks().all(), c.kept);
    std::remove(logPath);
  }
}

// 今すぐ送信: the occurrence goes at once as a run of its own, with the dates
// of its day in the subject, and never again at its time: not while the
// program runs on, not after a restart that catches its minute up.
TEST(SendEarly, GoesAtOnceAndNeverAtItsTime) {
  const char* const logPath = "SendEarly_once.log";
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "restarted" : "running on");
    MemoryFileSystem files;
    writeSaveFile(files, {{0, kUnsent, {930, 1700}}, {1, kUnsent, {930}}}, at(2026, 12, 14, 7, 59));
    FlakyServer server;
    ManualClock clock(at(2026, 12, 14, 8, 0, 5));
    {
      RetryProgram program(files, clock, server, logPath);
      std::strcpy(program.store.slot(0)->subject, "{m/d hh:nn}の連絡");
      ASSERT_EQ(program.store.saveAll(), 0);
      program.run(true);
      const char* error = "unset";
      ASSERT_EQ(program.scheduler->sendEarly(0, at(2026, 12, 14, 9, 30), &error), 0);
      EXPECT_EQ(error, nullptr);
      EXPECT_EQ(server.reasons, std::vector<std::string>{sendLine("2026/12/14 09:30", 1, 0)});
      EXPECT_EQ(server.subjects, std::vector<std::string>{"12/14 09:30の連絡"});
      EXPECT_TRUE(program.scheduler->lastRunFailures().entries().empty());
      if (!restart) everyMinute(program, clock, at(2026, 12, 14, 8, 1), 120);
    }
    if (restart) {
      clock.set(at(2026, 12, 14, 10, 0, 5));
      RetryProgram program(files, clock, server, logPath);
      program.run(true);
    }
    EXPECT_EQ(server.reasons, (std::vector<std::string>{sendLine("2026/12/14 09:30", 1, 0),
                                                        sendLine("2026/12/14 09:30", 2, 0)}));
    const std::string log = readAll(logPath);
    EXPECT_EQ(countOf(log, "send early: 2026/12/14 09:30: i=1,j=0"), 1u);
    EXPECT_EQ(countOf(log, "skipped as sent early: 2026/12/14 09:30: i=1,j=0"), 1u);
    std::remove(logPath);
  }
}

// What is no occurrence still to come, or cannot be marked first, is not
// sent, with why; the occurrence then goes at its time as ever. A skipped
// one may still go early.
TEST(SendEarly, RefusesWhatIsNoOccurrenceToComeOrCannotBeMarked) {
  const char* const logPath = "SendEarly_refused.log";
  const struct {
    const char* name;
    int slot;
    LocalTime due;
    std::function<void(Program&, MemoryFileSystem&)> before;
    const char* error;
  } cases[] = {
      {"no send time then", 0, at(2026, 12, 14, 9, 31), nullptr, Scheduler::NotPlannedText},
      {"a setting disabled", 2, at(2026, 12, 14, 9, 30), nullptr, Scheduler::NotPlannedText},
      {"a day it does not send", 1, at(2026, 12, 19, 9, 30), nullptr, Scheduler::NotPlannedText},
      {"no slot", 20, at(2026, 12, 14, 9, 30), nullptr, Scheduler::NotPlannedText},
      {"its own minute", 0, at(2026, 12, 14, 8, 0), nullptr, Scheduler::PastText},
      {"an earlier one", 0, at(2026, 12, 13, 9, 30), nullptr, Scheduler::PastText},
      {"sent early already", 0, at(2026, 12, 14, 9, 30),
       [](Program& program, MemoryFileSystem&) {
         const char* error = nullptr;
         ASSERT_EQ(program.scheduler->sendEarly(0, at(2026, 12, 14, 9, 30), &error), 0);
       },
       Scheduler::AlreadySentText},
      {"the save file cannot be written", 0, at(2026, 12, 14, 9, 30),
       [](Program&, MemoryFileSystem& files) { files.failOpenForWrite = true; },
       "ファイルオープン中にエラーが発生しました"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    // Slot 1 sends on weekdays only; 2026/12/19 is a Saturday.
    writeSaveFile(files,
                  {{0, MailSetting::Enabled, {800, 930}},
                   {1, MailSetting::Enabled, {930}, 0, 0, 0x3E},
                   {2, 0, {930}}},
                  at(2026, 12, 14, 7, 59));
    FlakyServer server;
    ManualClock clock(at(2026, 12, 14, 8, 0, 5));
    RetryProgram program(files, clock, server, logPath);
    program.run(false);
    ASSERT_EQ(server.reasons.size(), 1u);
    if (c.before) c.before(program, files);
    const size_t sentBefore = server.reasons.size();
    const OccurrenceMarks marksBefore = program.store.marks();
    const char* error = nullptr;
    EXPECT_EQ(program.scheduler->sendEarly(c.slot, c.due, &error), -1);
    EXPECT_STREQ(error, c.error);
    EXPECT_EQ(server.reasons.size(), sentBefore);
    EXPECT_TRUE(program.store.marks() == marksBefore);
    files.failOpenForWrite = false;
  }
  std::remove(logPath);

  // Refused for a save that failed: it goes at its time.
  MemoryFileSystem files;
  writeSaveFile(files, {{0, MailSetting::Enabled, {930}}}, at(2026, 12, 14, 7, 59));
  saveMarks(files, {{0, 20261214, 930, OccurrenceMarks::Skipped}});
  FlakyServer server;
  ManualClock clock(at(2026, 12, 14, 8, 0, 5));
  {
    RetryProgram program(files, clock, server, logPath);
    program.run(false);
    const char* error = nullptr;
    files.failOpenForWrite = true;
    EXPECT_EQ(program.scheduler->sendEarly(0, at(2026, 12, 14, 9, 30), &error), -1);
    files.failOpenForWrite = false;
    // Skipped, then sent early after all.
    ASSERT_EQ(program.scheduler->sendEarly(0, at(2026, 12, 14, 9, 30), &error), 0);
    everyMinute(program, clock, at(2026, 12, 14, 8, 1), 120);
  }
  EXPECT_EQ(server.reasons, std::vector<std::string>{sendLine("2026/12/14 09:30", 1, 0)});
  EXPECT_NE(readAll(logPath).find("send early failed [ファイルオープン中にエラーが発生しました]"),
            std::string::npos);
  std::remove(logPath);
}

// Asked for while a run is out, the early send waits behind it and goes as
// soon as it is home; the journal keeps it meanwhile, so a crash right
// after the request sends it at the restart, and still never at its time.
TEST(SendEarly, WaitsBehindARunOutAndSurvivesACrash) {
  const char* const logPath = "SendEarly_behind.log";
  for (const bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "crashed" : "running on");
    MemoryFileSystem files;
    writeSaveFile(files, {{0, kUnsent, {930}}, {1, kUnsent, {800}}}, at(2026, 12, 14, 7, 59));
    FlakyServer server;
    ManualClock clock(at(2026, 12, 14, 8, 0, 5));
    std::map<std::string, std::vector<uint8_t>> crashed;
    {
      RetryProgram program(files, clock, server, logPath);
      bool asked = false;
      server.during = [&] {
        if (asked) return;
        asked = true;
        const char* error = nullptr;
        ASSERT_TRUE(program.scheduler->runActive());
        ASSERT_EQ(program.scheduler->sendEarly(0, at(2026, 12, 14, 9, 30), &error), 0);
        EXPECT_EQ(server.reasons.size(), 1u) << "not within the run out";
        crashed = files.files;
      };
      program.run(false);
      server.during = nullptr;
      if (!crash) {
        EXPECT_EQ(server.reasons, (std::vector<std::string>{sendLine("2026/12/14 08:00", 2, 0),
                                                            sendLine("2026/12/14 09:30", 1, 0)}));
        everyMinute(program, clock, at(2026, 12, 14, 8, 1), 120);
      }
    }
    if (crash) {
      ASSERT_FALSE(crashed.empty());
      files.files = crashed;
      server.reasons.clear();
      clock.set(at(2026, 12, 14, 8, 5, 5));
      RetryProgram program(files, clock, server, logPath);
      program.run(true);
      everyMinute(program, clock, at(2026, 12, 14, 8, 6), 120);
      // The early send waits among the retries, which go first; then the
      // rest of the run the crash cut off.
      EXPECT_EQ(server.reasons, (std::vector<std::string>{sendLine("2026/12/14 09:30", 1, 0),
                                                          sendLine("2026/12/14 08:00", 2, 0)}));
    } else {
      EXPECT_EQ(server.reasons, (std::vector<std::string>{sendLine("2026/12/14 08:00", 2, 0),
                                                          sendLine("2026/12/14 09:30", 1, 0)}));
    }
    std::remove(logPath);
  }
}

// Asked for before the first run after a start, the early send leaves what
// the journal holds (a pending retry) to go as it would have.
TEST(SendEarly, BeforeTheFirstRunKeepsWhatTheJournalHolds) {
  const char* const logPath = "SendEarly_first.log";
  MemoryFileSystem files;
  writeSaveFile(files, {{0, MailSetting::Enabled, {930}}, {1, MailSetting::Enabled, {1000}}},
                at(2026, 12, 14, 9, 29), 1);
  FlakyServer server;
  server.script[0] = {1, 0};
  ManualClock clock(at(2026, 12, 14, 9, 30, 5));
  {
    RetryProgram program(files, clock, server, logPath);
    program.run(false);
  }
  clock.set(at(2026, 12, 14, 9, 30, 40));
  {
    RetryProgram program(files, clock, server, logPath);
    const char* error = nullptr;
    ASSERT_EQ(program.scheduler->sendEarly(1, at(2026, 12, 14, 10, 0), &error), 0);
    program.run(true);
    everyMinute(program, clock, at(2026, 12, 14, 9, 31), 60);
  }
  EXPECT_EQ(server.reasons, (std::vector<std::string>{sendLine("2026/12/14 09:30", 1, 0),
                                                      sendLine("2026/12/14 10:00", 2, 0),
                                                      resendLine("2026/12/14 09:30", 1, 0, 2)}));
  std::remove(logPath);
}

// An early send that fails for a passing reason is told and tried again
// like any mail; neither it nor its retries come back at its time.
TEST(SendEarly, AFailureIsToldAndRetried) {
  const char* const logPath = "SendEarly_retry.log";
  MemoryFileSystem files;
  writeSaveFile(files, {{0, MailSetting::Enabled, {930}}}, at(2026, 12, 14, 7, 59), 1);
  FlakyServer server;
  server.script[0] = {1, 0};
  ManualClock clock(at(2026, 12, 14, 8, 0, 5));
  {
    RetryProgram program(files, clock, server, logPath);
    program.run(false);
    const char* error = nullptr;
    ASSERT_EQ(program.scheduler->sendEarly(0, at(2026, 12, 14, 9, 30), &error), 0);
    std::vector<std::string> told;
    for (const SendFailureList::Entry& e : program.scheduler->lastRunFailures().entries())
      told.push_back(e.reason);
    EXPECT_EQ(told, std::vector<std::string>{"told（08:01 に再試行）"});
    everyMinute(program, clock, at(2026, 12, 14, 8, 1), 120);
  }
  EXPECT_EQ(server.reasons, (std::vector<std::string>{sendLine("2026/12/14 09:30", 1, 0),
                                                      resendLine("2026/12/14 09:30", 1, 0, 2)}));
  EXPECT_EQ(server.delivered, std::vector<int>{0});
  std::remove(logPath);
}

}  // namespace
