#include "schedule/Scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "delivery/MailSender.h"
#include "delivery/MailWorker.h"
#include "platform/ActivityLog.h"
#include "platform/NetworkWait.h"
#include "settings/MailSetting.h"
#include "settings/Profile.h"
#include "settings/SettingsStore.h"
#include "testing/InlineMailWorker.h"
#include "testing/ManualClock.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedMessageBoxes.h"
#include "testing/TestLocalTime.h"

namespace {

const uint32_t kAllMonths = 0xFFF;
const uint32_t kAllWeekdays = 0x7F;
const uint32_t kMondayToFriday = 0x3E;
const uint32_t kMonday = 1u << 1;
const uint32_t kSendsUnsent = MailSetting::Enabled | MailSetting::SendUnsent;

struct SettingRow {
  int slot;
  uint32_t flags;
  int32_t operation;
  uint32_t weekMask;
  uint32_t dayMask;
  std::vector<int> times;  // slot j gets |times[j]|, in use unless negative
  int32_t startDate = 20000101;
  int32_t endDate = 30000101;
  uint32_t monthMask = kAllMonths;
};

struct Tick {
  LocalTime now;
  bool startUp;
};

// "timer start" stands for itself; any other line is a reason line.
const char kTick[] = "timer start";

struct ScheduleCase {
  const char* name;
  std::vector<SettingRow> settings;
  LocalTime lastCheck;
  std::vector<Tick> runs;
  std::vector<std::string> log;
};

// Records the attempts and logs the reason line as the real sender does.
// The worker gets copies: a setting is known by its name.
class RecordingSender : public MailSender {
 public:
  explicit RecordingSender(const SettingsStore& store) : store_(store) {}

  int sendSetting(const MailSetting& setting, const Profile&, ActivityLog& log, int configuredLevel,
                  const char* reason) override {
    log.writeAt(configuredLevel, 1, "%s", reason);
    int slot = -1;
    for (int i = 0; i < SettingsStore::SlotCount; ++i)
      if (std::strncmp(store_.snapshotSlot(i)->name, setting.name, sizeof setting.name) == 0)
        slot = i;
    EXPECT_NE(store_.snapshotSlot(slot), &setting) << "the worker gets a copy";
    slots.push_back(slot);
    reasons.push_back(reason);
    const bool fails =
        std::find(failingSlots.begin(), failingSlots.end(), slot) != failingSlots.end();
    failure_ = fails ? "送信先のメールアドレスが正しくありません" : "";
    return fails ? 1 : 0;
  }
  std::string lastFailureReason() const override { return failure_; }

  std::vector<int> slots;
  std::vector<std::string> reasons;
  std::vector<int> failingSlots;  // these fail, with the recipient's reason

 private:
  const SettingsStore& store_;
  std::string failure_;
};

class SchedulerTest : public ::testing::Test {
 protected:
  static constexpr const char* kLogPath = "Scheduler_test.log";

  SchedulerTest() : log(clock), store(files, boxes, log), sender(store), worker(sender, log) {
    worker.home = [this](SendJob& job) { scheduler->runFinished(job); };
  }

  void SetUp() override {
    // A new program run: nothing examined yet.
    scheduler = std::make_unique<Scheduler>(clock, store, worker.worker, log);
    std::remove(kLogPath);
    store.applyProfileDefaults();
    store.profile().logLevel = 9;
    store.setSaveFilePath("zendrik.dat");
    // Twenty default records in the snapshot, as after a save; no file yet.
    store.fillDefaultSlots();
    ASSERT_EQ(store.saveAll(), 0);
    for (int i = 0; i < SettingsStore::SlotCount; ++i)
      std::snprintf(store.snapshotSlot(i)->name, MailSetting::NameSize, "slot %d", i);
    files.files.clear();
    ASSERT_TRUE(log.open(kLogPath));
  }

  void TearDown() override {
    log.close();
    std::remove(kLogPath);
  }

  void apply(const SettingRow& row) {
    MailSetting& s = *store.snapshotSlot(row.slot);
    s.flags = row.flags;
    s.operation = row.operation;
    s.weekMask = row.weekMask;
    s.dayMask = row.dayMask;
    s.monthMask = row.monthMask;
    s.startDate = row.startDate;
    s.endDate = row.endDate;
    s.timeMask = 0;
    for (size_t j = 0; j < row.times.size(); ++j) {
      s.sendTimes[j] = row.times[j] < 0 ? -row.times[j] : row.times[j];
      if (row.times[j] >= 0) s.timeMask |= 1u << j;
    }
  }

  void runAll(const std::vector<Tick>& runs) {
    for (const Tick& run : runs) {
      clock.set(run.now);
      EXPECT_EQ(0, scheduler->checkSchedule(run.startUp));
    }
  }

  // The messages of the log, without their time stamps.
  std::vector<std::string> logMessages() {
    std::ifstream in(kLogPath, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < all.size()) {
      size_t end = all.find("\r\n", pos);
      if (end == std::string::npos) end = all.size();
      const std::string line = all.substr(pos, end - pos);
      lines.push_back(line.size() > 20 ? line.substr(20) : "<short line: " + line + ">");
      pos = end + 2;
    }
    return lines;
  }

  ManualClock clock;
  ActivityLog log;
  MemoryFileSystem files;
  ScriptedMessageBoxes boxes;
  SettingsStore store;
  RecordingSender sender;
  InlineMailWorker worker;
  std::unique_ptr<Scheduler> scheduler;
};

std::string sendLine(const char* when, int i, int j) {
  char line[96];
  std::snprintf(line, sizeof line, "send mail timer: %s: i=%d,j=%d", when, i, j);
  return line;
}

const ScheduleCase kCases[] = {
    {"TwoTicksInOneMinuteSendOnce",
     {{4, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {930}}},
     at(2005, 6, 1, 9, 29, 50),
     {{at(2005, 6, 1, 9, 30, 5), false}, {at(2005, 6, 1, 9, 30, 40), false}},
     {kTick, sendLine("2005/06/01 09:30", 5, 0), kTick}},
    {"SendTimeBetweenTicksGoesWithTheLaterTick",
     {{0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {930}}},
     at(2005, 6, 1, 9, 29, 0),
     {{at(2005, 6, 1, 9, 29, 50), false}, {at(2005, 6, 1, 9, 30, 40), false}},
     {kTick, kTick, sendLine("2005/06/01 09:30", 1, 0)}},
    {"AbsenceMondayToWednesdayWithSendUnsent",
     {{0, kSendsUnsent, MailSetting::Or, kMondayToFriday, 0, {900}}},
     at(2005, 6, 6, 8, 0),  // Monday
     {{at(2005, 6, 8, 10, 0), true}, {at(2005, 6, 8, 10, 1), false}},
     {kTick, sendLine("2005/06/06 09:00", 1, 0), sendLine("2005/06/07 09:00", 1, 0),
      sendLine("2005/06/08 09:00", 1, 0), kTick}},
    {"AbsenceWithoutSendUnsentResumesNextDay",
     {{0, MailSetting::Enabled, MailSetting::Or, kMondayToFriday, 0, {900}}},
     at(2005, 6, 6, 8, 0),
     {{at(2005, 6, 8, 10, 0), true}, {at(2005, 6, 9, 9, 0, 30), false}},
     {kTick, kTick, sendLine("2005/06/09 09:00", 1, 0)}},
    {"MidnightSendOnEveryDayAfterTheFirstOfACatchUp",
     {{0, kSendsUnsent, MailSetting::Or, kAllWeekdays, 0, {0}}},
     at(2005, 6, 6, 0, 0),  // the first day is examined after its 00:00
     {{at(2005, 6, 8, 10, 0), true}},
     {kTick, sendLine("2005/06/07 00:00", 1, 0), sendLine("2005/06/08 00:00", 1, 0)}},
    {"XorOfMondayAndTheFirst",
     {{0, MailSetting::Enabled, MailSetting::Xor, kMonday, 1u << 0, {1200}}},
     at(2005, 6, 30, 23, 0),
     {{at(2005, 8, 9, 23, 0), false}},  // 1 August 2005 is a Monday
     {kTick, sendLine("2005/07/01 12:00", 1, 0), sendLine("2005/07/04 12:00", 1, 0),
      sendLine("2005/07/11 12:00", 1, 0), sendLine("2005/07/18 12:00", 1, 0),
      sendLine("2005/07/25 12:00", 1, 0), sendLine("2005/08/08 12:00", 1, 0)}},
    {"AndOfMondayAndTheFirst",
     {{0, MailSetting::Enabled, MailSetting::And, kMonday, 1u << 0, {1200}}},
     at(2005, 6, 30, 23, 0),
     {{at(2005, 8, 9, 23, 0), false}},
     {kTick, sendLine("2005/08/01 12:00", 1, 0)}},
    {"OneDayValidityPeriod",
     {{0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {900}, 20050301, 20050301}},
     at(2005, 2, 27, 8, 0),
     {{at(2005, 3, 3, 10, 0), false}},
     {kTick, sendLine("2005/03/01 09:00", 1, 0)}},
    {"MonthSelectionAlwaysApplies",
     {{0,
       MailSetting::Enabled,
       MailSetting::Or,
       kAllWeekdays,
       0,
       {900},
       20000101,
       30000101,
       1u << 2}},
     at(2005, 2, 27, 8, 0),
     {{at(2005, 3, 2, 10, 0), false}},
     {kTick, sendLine("2005/03/01 09:00", 1, 0), sendLine("2005/03/02 09:00", 1, 0)}},
    {"ClockSetBackWithinTheDayRepeatsTheHour",
     {{0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {930}}},
     at(2005, 6, 1, 9, 0),
     {{at(2005, 6, 1, 9, 45), false},
      {at(2005, 6, 1, 9, 10), false},
      {at(2005, 6, 1, 9, 40), false}},
     {kTick, sendLine("2005/06/01 09:30", 1, 0), kTick, kTick, sendLine("2005/06/01 09:30", 1, 0)}},
    {"ClockSetBackToAnEarlierDaySendsNothingThenRepeats",
     {{0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {930}}},
     at(2005, 6, 2, 10, 0),
     {{at(2005, 6, 1, 9, 0), false}, {at(2005, 6, 1, 9, 45), false}},
     {kTick, kTick, sendLine("2005/06/01 09:30", 1, 0)}},
    // A clock outside 2000..9999 is not stored: once it is right again the
    // run goes on from the last good lastCheck, not from yesterday.
    {"ClockOutOfRangeSendsNothingAndKeepsLastCheck",
     {{0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {0, 900, 1000}}},
     at(2026, 12, 12, 8, 0),
     {{at(1999, 12, 31, 23, 59), false}, {at(2026, 12, 12, 10, 0, 30), false}},
     {kTick, kTick, sendLine("2026/12/12 09:00", 1, 1), sendLine("2026/12/12 10:00", 1, 2)}},
    // A dead clock battery: the machine boots in 2000 and the clock is
    // corrected minutes later. Only the minutes after the last one examined
    // before the clock went back are examined, not 27 years of days.
    {"ClockCorrectedAfterABootIn2000ExaminesOnlyTheNewMinutes",
     {{0,
       kSendsUnsent,
       MailSetting::Or,
       kAllWeekdays,
       0,
       {0, 900, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 2359}}},
     at(2026, 12, 12, 10, 0),
     {{at(2000, 1, 1, 0, 0, 5), true},
      {at(2000, 1, 1, 0, 0, 55), false},
      {at(2026, 12, 12, 10, 5, 20), false},
      {at(2026, 12, 12, 10, 6, 10), false}},
     {kTick, kTick, kTick, sendLine("2026/12/12 10:01", 1, 3), sendLine("2026/12/12 10:02", 1, 4),
      sendLine("2026/12/12 10:03", 1, 5), sendLine("2026/12/12 10:04", 1, 6),
      sendLine("2026/12/12 10:05", 1, 7), kTick, sendLine("2026/12/12 10:06", 1, 8)}},
    {"ClockCorrectedToALaterDayWalksFromTheLastMinuteExamined",
     {{0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {0, 900, 1000, 1001}}},
     at(2026, 12, 12, 10, 0),
     {{at(2000, 1, 1, 0, 0, 5), true}, {at(2026, 12, 13, 9, 30), false}},
     {kTick, kTick, sendLine("2026/12/12 10:01", 1, 3), sendLine("2026/12/13 00:00", 1, 0),
      sendLine("2026/12/13 09:00", 1, 1)}},
    // While the clock is behind the last minute examined, a run that crosses
    // midnight examines nothing; runs within one day repeat as usual.
    {"ClockBehindTheLastMinuteExaminedCrossesMidnight",
     {{0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {0, 1, 2359}}},
     at(2005, 6, 2, 10, 0),
     {{at(2005, 6, 1, 23, 58, 30), false},
      {at(2005, 6, 1, 23, 59, 20), false},
      {at(2005, 6, 2, 0, 0, 10), false},
      {at(2005, 6, 2, 0, 1, 0), false}},
     {kTick, kTick, sendLine("2005/06/01 23:59", 1, 2), kTick, kTick,
      sendLine("2005/06/02 00:01", 1, 1)}},
    {"SlotOrderAndTwoSendTimesInOneMinute",
     {{2, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {930}},
      {0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {930, -930, -1, 930}},
      {1, 0, MailSetting::Or, kAllWeekdays, 0, {930}}},  // not enabled
     at(2005, 6, 1, 9, 29),
     {{at(2005, 6, 1, 9, 30), false}},
     {kTick, sendLine("2005/06/01 09:30", 1, 0), sendLine("2005/06/01 09:30", 1, 3),
      sendLine("2005/06/01 09:30", 3, 0)}},
    {"MonthEndsOfALeapYear",
     {{0,
       MailSetting::Enabled,
       MailSetting::Or,
       0,
       (1u << 0) | (1u << 28) | (1u << 29) | (1u << 30),
       {1200}}},
     at(2008, 1, 31, 8, 0),
     {{at(2008, 3, 1, 13, 0), false}},
     {kTick, sendLine("2008/01/31 12:00", 1, 0), sendLine("2008/02/01 12:00", 1, 0),
      sendLine("2008/02/29 12:00", 1, 0), sendLine("2008/03/01 12:00", 1, 0)}},
    {"YearEnd",
     {{0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {1200}}},
     at(2007, 12, 30, 13, 0),
     {{at(2008, 1, 2, 11, 0), false}},
     {kTick, sendLine("2007/12/31 12:00", 1, 0), sendLine("2008/01/01 12:00", 1, 0)}},
};

TEST_F(SchedulerTest, SendsEachDueOccurrenceOnceInOrder) {
  for (const ScheduleCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    sender.slots.clear();
    sender.reasons.clear();
    for (const SettingRow& row : c.settings) apply(row);
    store.profile().lastCheck = c.lastCheck;

    runAll(c.runs);

    EXPECT_EQ(c.log, logMessages());
    // Every reason line names the slot of the setting that was handed over.
    ASSERT_EQ(sender.reasons.size(), sender.slots.size());
    for (size_t k = 0; k < sender.reasons.size(); ++k) {
      const std::string tag = "i=" + std::to_string(sender.slots[k] + 1) + ",";
      EXPECT_NE(std::string::npos, sender.reasons[k].find(tag)) << sender.reasons[k];
    }
  }
}

// A lastCheck that cannot be a time of the scheduler's range starts the
// catch-up at 00:00 of the day before today, that minute included.
TEST_F(SchedulerTest, UnusableLastCheckCatchesUpFromYesterday) {
  LocalTime zero{};
  LocalTime before2000 = at(1999, 12, 31, 9, 0);
  LocalTime badMonth = at(2005, 5, 1, 8, 0);
  badMonth.month = 13;
  LocalTime badDay = at(2005, 2, 28, 8, 0);
  badDay.day = 30;
  LocalTime badYear = at(2005, 5, 1, 8, 0);
  badYear.year = 65535;
  LocalTime badHour = at(2005, 5, 31, 8, 0);
  badHour.hour = 99;
  const LocalTime values[] = {zero, before2000, badMonth, badDay, badYear, badHour};

  for (const LocalTime& value : values) {
    SCOPED_TRACE(testing::Message() << "year " << value.year << " month " << value.month << " day "
                                    << value.day << " hour " << value.hour);
    TearDown();
    SetUp();
    apply({0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {0, 900}});
    store.profile().lastCheck = value;
    runAll({{at(2005, 6, 1, 10, 0), false}});
    EXPECT_EQ((std::vector<std::string>{
                  kTick, sendLine("2005/05/31 00:00", 1, 0), sendLine("2005/05/31 09:00", 1, 1),
                  sendLine("2005/06/01 00:00", 1, 0), sendLine("2005/06/01 09:00", 1, 1)}),
              logMessages());
  }
}

// A stored weekday that disagrees with its date does not shift the walk.
TEST_F(SchedulerTest, WeekdaysOfACatchUpFollowTheDate) {
  apply({0, MailSetting::Enabled, MailSetting::Or, kMonday, 0, {900}});
  LocalTime last = at(2005, 6, 5, 8, 0);  // Sunday
  last.dayOfWeek = 9;
  store.profile().lastCheck = last;
  runAll({{at(2005, 6, 14, 10, 0), false}});
  EXPECT_EQ((std::vector<std::string>{kTick, sendLine("2005/06/06 09:00", 1, 0),
                                      sendLine("2005/06/13 09:00", 1, 0)}),
            logMessages());
}

// ... but never a time behind the latest minute examined: a clock set back
// to an earlier day leaves the file at that minute, so a start after the
// clock is right again walks nothing twice.
TEST_F(SchedulerTest, StoresTheStartOfEveryRunInTheSaveFile) {
  store.profile().lastCheck = at(2005, 6, 2, 10, 0);
  const LocalTime runs[] = {at(2005, 6, 2, 10, 1, 7), at(2005, 6, 1, 9, 0, 30)};
  for (const LocalTime& run : runs) {
    clock.set(run);
    scheduler->checkSchedule(false);
    EXPECT_EQ(0, std::memcmp(&run, &store.profile().lastCheck, sizeof run));
    const LocalTime& now = runs[0];
    ASSERT_TRUE(files.exists("zendrik.dat"));
    const std::vector<uint8_t>& bytes = files.files["zendrik.dat"];
    ASSERT_GE(bytes.size(), Profile::RecordSize);
    Profile stored;
    std::memcpy(&stored, bytes.data(), sizeof stored);
    stored.unscrambleInPlace();
    EXPECT_EQ(0, std::memcmp(&now, &stored.lastCheck, sizeof now));
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SchedulerTest, ClockOutOfRangeLeavesLastCheckAndTheSaveFileAlone) {
  apply({0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {0, 900}});
  const LocalTime last = at(2026, 12, 12, 8, 0);
  store.profile().lastCheck = last;
  LocalTime badMonth = at(2026, 12, 12, 9, 0);
  badMonth.month = 0;
  for (const LocalTime& now :
       {at(1999, 12, 31, 9, 0), at(1980, 1, 1, 0, 0), at(10000, 1, 1, 9, 0), badMonth}) {
    clock.set(now);
    EXPECT_EQ(0, scheduler->checkSchedule(false));
    EXPECT_EQ(0, std::memcmp(&last, &store.profile().lastCheck, sizeof last));
  }
  EXPECT_FALSE(files.exists("zendrik.dat"));
  EXPECT_TRUE(sender.reasons.empty());
}

// The save runs on the timer's path, where a box would come back inside
// itself at every tick: logged every time, told once in the run's failures
// until a save works again; the run itself goes on.
TEST_F(SchedulerTest, FailedSaveOfLastCheckIsLoggedAndToldOnce) {
  apply({0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {902}});
  store.profile().lastCheck = at(2005, 6, 1, 9, 0);
  struct Step {
    int minute;
    bool failing;
    int told;
  };
  const Step steps[] = {{1, true, 1}, {2, true, 0}, {3, true, 0}, {4, false, 0}, {5, true, 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.minute);
    files.failOpenForWrite = step.failing;
    runAll({{at(2005, 6, 1, 9, step.minute), false}});
    EXPECT_EQ(step.told, scheduler->lastRunFailures().count());
    if (step.told) {
      EXPECT_EQ(Scheduler::SaveFailureName, scheduler->lastRunFailures().entries()[0].name);
      EXPECT_EQ("ファイルオープン中にエラーが発生しました",
                scheduler->lastRunFailures().entries()[0].reason);
    }
    EXPECT_EQ(step.minute, store.profile().lastCheck.minute) << "the run counts as done";
  }
  EXPECT_TRUE(boxes.shown.empty()) << "never a box from the timer's path";
  const std::string failed = "write last check failed [ファイルオープン中にエラーが発生しました]";
  // The save comes before the hand-over.
  EXPECT_EQ(
      (std::vector<std::string>{kTick, failed, kTick, failed, sendLine("2005/06/01 09:02", 1, 0),
                                kTick, failed, kTick, kTick, failed}),
      logMessages());
}

TEST_F(SchedulerTest, LogLevelBelowNineWritesNoTimerLine) {
  store.profile().logLevel = 8;
  store.profile().lastCheck = at(2005, 6, 1, 9, 0);
  runAll({{at(2005, 6, 1, 9, 5), false}});
  EXPECT_TRUE(logMessages().empty());
}

// Last slots, late send times and every range edge of the reason line.
TEST_F(SchedulerTest, ReasonLinesOfTheLastSlots) {
  apply({19,
         MailSetting::Enabled,
         MailSetting::Or,
         kAllWeekdays,
         0,
         {0, 5, 59, 100, 959, 1000, 1159, 1200, 1959, 2000, 2345, 2359}});
  const LocalTime day = at(2099, 12, 31, 0, 0);
  scheduler->scanRange(day, Scheduler::dayMinutes(day) + 1439, Scheduler::dayMinutes(day),
                       Scheduler::LowerInclusive);
  scheduler->handOverPlanned();
  std::vector<std::string> expected;
  for (int j = 0; j < 12; ++j) {
    const int t = store.snapshotSlot(19)->sendTimes[j];
    char when[32];
    std::snprintf(when, sizeof when, "%4d/%02d/%02d %02d:%02d", 2099, 12, 31, t / 100, t % 100);
    expected.push_back(sendLine(when, 20, j));
  }
  EXPECT_EQ(expected, logMessages());
}

TEST(SchedulerDayMinutes, OrdersTimesAndAdvancesDays) {
  EXPECT_EQ(0u, Scheduler::dayMinutes(at(2000, 1, 1, 0, 0)));
  EXPECT_EQ(((5u * 372 + 5 * 31 + 0) * 1440) + 9 * 60 + 30,
            Scheduler::dayMinutes(at(2005, 6, 1, 9, 30, 59)));

  struct Step {
    LocalTime from, to;
  };
  const Step steps[] = {
      {at(2005, 6, 1, 0, 0), at(2005, 6, 2, 0, 0)},
      {at(2005, 6, 30, 0, 0), at(2005, 7, 1, 0, 0)},
      {at(2008, 2, 28, 0, 0), at(2008, 2, 29, 0, 0)},
      {at(2008, 2, 29, 0, 0), at(2008, 3, 1, 0, 0)},
      {at(2007, 2, 28, 0, 0), at(2007, 3, 1, 0, 0)},
      {at(2007, 12, 31, 0, 0), at(2008, 1, 1, 0, 0)},
  };
  for (const Step& s : steps) {
    LocalTime t = s.from;
    Scheduler::advanceDay(t);
    EXPECT_EQ(0, std::memcmp(&s.to, &t, sizeof t))
        << s.from.year << "/" << s.from.month << "/" << s.from.day;
  }
}

}  // namespace

// What failed is kept per run for the notice, even with a log level that
// writes nothing: the name, the minute the mail was due, and the reason.
TEST_F(SchedulerTest, FailuresOfARunAreKeptWhateverTheLogLevel) {
  store.profile().logLevel = 0;
  apply({0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {930}});
  apply({1, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {930}});
  apply({2, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {0, 945}});
  std::snprintf(store.snapshotSlot(0)->name, sizeof store.snapshotSlot(0)->name, "朝の連絡");
  std::snprintf(store.snapshotSlot(2)->name, sizeof store.snapshotSlot(2)->name, "週報");
  sender.failingSlots = {0, 2};
  // A catch-up over two days: the dates are those of the days examined, the
  // order the order of sending (slot by slot within a day).
  store.profile().lastCheck = at(2005, 6, 1, 9, 40);
  runAll({{at(2005, 6, 2, 9, 50), false}});

  const SendFailureList& failures = scheduler->lastRunFailures();
  struct Expected {
    const char* name;
    int month, day, hour, minute;
  };
  const Expected expected[] = {{"週報", 6, 1, 9, 45},
                               {"朝の連絡", 6, 2, 9, 30},
                               {"週報", 6, 2, 0, 0},
                               {"週報", 6, 2, 9, 45}};
  ASSERT_EQ(4, failures.count());
  ASSERT_EQ(4u, failures.entries().size());
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const SendFailureList::Entry& entry = failures.entries()[k];
    EXPECT_EQ(expected[k].name, entry.name);
    EXPECT_EQ(expected[k].month, entry.due.month);
    EXPECT_EQ(expected[k].day, entry.due.day);
    EXPECT_EQ(expected[k].hour, entry.due.hour);
    EXPECT_EQ(expected[k].minute, entry.due.minute);
    EXPECT_EQ("送信先のメールアドレスが正しくありません", entry.reason);
  }
  EXPECT_TRUE(logMessages().empty());

  // The next run starts a list of its own.
  runAll({{at(2005, 6, 2, 9, 55), false}});
  EXPECT_EQ(0, scheduler->lastRunFailures().count());
  EXPECT_TRUE(scheduler->lastRunFailures().entries().empty());
}

// A catch-up against a dead server may fail without end: every failure is
// counted, only the first are kept.
TEST_F(SchedulerTest, ALongCatchUpCountsEveryFailureAndKeepsTheFirst) {
  store.profile().logLevel = 0;
  apply({0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {800}});
  sender.failingSlots = {0};
  store.profile().lastCheck = at(2005, 1, 1, 9, 0);
  runAll({{at(2005, 3, 1, 9, 0), false}});  // 31 + 28 + 1 days from 2 January
  EXPECT_EQ(59, scheduler->lastRunFailures().count());
  ASSERT_EQ(SendFailureList::KeptEntries, scheduler->lastRunFailures().entries().size());
  EXPECT_EQ(2, scheduler->lastRunFailures().entries().front().due.day);
  EXPECT_EQ(2, scheduler->lastRunFailures().entries().back().due.month);
}

namespace {

// A worker thread that keeps the jobs posted until the test lets them run:
// a run stays out as long as the test wants.
class HeldWorkerThread : public WorkerThread {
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

class CountingNetworkWait : public NetworkWait {
 public:
  void waitForNetwork(const CancelFlag&) override { ++waits; }
  int waits = 0;
};

// The scheduler over a worker whose jobs run only when released.
class SchedulerHandOverTest : public SchedulerTest {
 protected:
  void SetUp() override {
    SchedulerTest::SetUp();
    held = std::make_unique<MailWorker>(thread, sender, log, network,
                                        [this](std::unique_ptr<SendJob> job) {
                                          homeCount++;
                                          scheduler->runFinished(*job);
                                        });
    scheduler = std::make_unique<Scheduler>(clock, store, *held, log);
  }
  void TearDown() override {
    held->stop(CancelFlag::Exit);
    SchedulerTest::TearDown();
  }

  HeldWorkerThread thread;
  CountingNetworkWait network;
  std::unique_ptr<MailWorker> held;
  int homeCount = 0;
};

// A tick while the run is out does nothing at all (not even its log line);
// the next run catches up the minutes it would have examined.
TEST_F(SchedulerHandOverTest, TickDuringARunRunsNothing) {
  apply({0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {930}});
  apply({1, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {931}});
  store.profile().lastCheck = at(2005, 6, 1, 9, 29);

  runAll({{at(2005, 6, 1, 9, 30, 10), false}});
  EXPECT_TRUE(scheduler->runActive());
  EXPECT_TRUE(sender.reasons.empty()) << "handed over, not sent on this thread";
  runAll({{at(2005, 6, 1, 9, 31, 10), false}, {at(2005, 6, 1, 9, 31, 40), false}});
  EXPECT_EQ(1u, thread.jobs.size()) << "no second run while the first is out";

  thread.release();
  EXPECT_FALSE(scheduler->runActive());
  runAll({{at(2005, 6, 1, 9, 32), false}});
  thread.release();
  EXPECT_EQ((std::vector<std::string>{kTick, sendLine("2005/06/01 09:30", 1, 0), kTick,
                                      sendLine("2005/06/01 09:31", 2, 0)}),
            logMessages());
}

// Sleep: what was in flight comes back cut short and goes first after the
// resume, once the network was waited for; the minutes slept through count
// as time the program was not running.
TEST_F(SchedulerHandOverTest, SleepCutsShortAndResumeSendsOnlyWhatMayCatchUp) {
  apply({0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {930}});
  apply({1, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {1000}});  // no SendUnsent
  apply({2, kSendsUnsent, MailSetting::Or, kAllWeekdays, 0, {1000}});
  apply({3, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {931}});  // before the sleep
  store.profile().lastCheck = at(2005, 6, 1, 9, 29);

  runAll({{at(2005, 6, 1, 9, 30, 10), false}});
  clock.set(at(2005, 6, 1, 9, 31, 30));
  scheduler->suspend();
  thread.release();  // the job sees its flag: nothing is attempted
  EXPECT_TRUE(sender.reasons.empty());
  runAll({{at(2005, 6, 1, 9, 45), false}});
  EXPECT_TRUE(thread.jobs.empty()) << "no run while asleep";

  clock.set(at(2005, 6, 1, 10, 5));
  scheduler->resume();
  ASSERT_EQ(1u, thread.jobs.size());
  EXPECT_EQ(0, network.waits);
  thread.release();
  EXPECT_EQ(1, network.waits);
  EXPECT_EQ((std::vector<std::string>{sendLine("2005/06/01 09:30", 1, 0),
                                      sendLine("2005/06/01 09:31", 4, 0),
                                      sendLine("2005/06/01 10:00", 3, 0)}),
            sender.reasons);
  EXPECT_EQ(0, scheduler->lastRunFailures().count()) << "a cut is not a failure";
}

// A resume while the cut-short run is still out starts its run when that
// run comes home.
TEST_F(SchedulerHandOverTest, ResumeWaitsForTheRunStillOut) {
  apply({0, MailSetting::Enabled, MailSetting::Or, kAllWeekdays, 0, {930}});
  store.profile().lastCheck = at(2005, 6, 1, 9, 29);
  runAll({{at(2005, 6, 1, 9, 30, 10), false}});
  scheduler->suspend();
  scheduler->resume();
  EXPECT_EQ(1u, thread.jobs.size());
  thread.release();  // the cut job comes home, the resume run is handed over
  ASSERT_EQ(1u, thread.jobs.size());
  thread.release();
  EXPECT_EQ(std::vector<std::string>{sendLine("2005/06/01 09:30", 1, 0)}, sender.reasons);

  // At exit the same wait starts nothing.
  runAll({{at(2005, 6, 1, 9, 40), false}});
  scheduler->suspend();
  scheduler->resume();
  scheduler->endRuns();
  thread.release();
  EXPECT_TRUE(thread.jobs.empty());
}

// Exit during a send: the mail cut short is examined again by the next start
// (lastCheck goes back before it) and sent there once.
TEST_F(SchedulerHandOverTest, MailCutShortByTheExitGoesOutAtTheNextStart) {
  apply({0, kSendsUnsent, MailSetting::Or, kAllWeekdays, 0, {0}});
  apply({1, kSendsUnsent, MailSetting::Or, kAllWeekdays, 0, {1}});
  store.profile().lastCheck = at(2005, 5, 31, 23, 50);
  runAll({{at(2005, 6, 1, 0, 5), false}});
  held->stop(CancelFlag::Exit);
  EXPECT_TRUE(sender.reasons.empty());
  scheduler->keepCutShortForNextStart();
  const LocalTime& stored = store.profile().lastCheck;
  EXPECT_EQ((std::vector<int>{2005, 5, 31, 23, 59}),
            (std::vector<int>{stored.year, stored.month, stored.day, stored.hour, stored.minute}));

  // The next start, from the file.
  Profile saved;
  ASSERT_GE(files.files["zendrik.dat"].size(), Profile::RecordSize);
  std::memcpy(&saved, files.files["zendrik.dat"].data(), sizeof saved);
  saved.unscrambleInPlace();
  EXPECT_EQ(0, std::memcmp(&stored, &saved.lastCheck, sizeof stored));
  InlineMailWorker next(sender, log);
  Scheduler restarted(clock, store, next.worker, log);
  next.home = [&restarted](SendJob& job) { restarted.runFinished(job); };
  clock.set(at(2005, 6, 1, 0, 6));
  restarted.checkSchedule(true);
  EXPECT_EQ((std::vector<std::string>{sendLine("2005/06/01 00:00", 1, 0),
                                      sendLine("2005/06/01 00:01", 2, 0)}),
            sender.reasons);
}

}  // namespace
