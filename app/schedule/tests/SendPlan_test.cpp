/*
 * Checks SendPlan against a settings store built over MemoryFileSystem, ScriptedMessageBoxes and
 * ManualClock, with Saturday 2026/12/12 10:00 as now. The tests cover the list text with each
 * setting's next send or the reason it never sends, the earliest slot, the tip text, pending
 * retries and the wait until a due minute. Each test edits slot snapshots through daily() first
 * and only then constructs the SendPlan, so the plan is built from the edited settings. The last
 * test checks the static waitMs on its own.
 */
#include "schedule/SendPlan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/ActivityLog.h"
#include "settings/MailSetting.h"
#include "settings/OccurrenceMarks.h"
#include "settings/SettingsStore.h"
#include "testing/ManualClock.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedMessageBoxes.h"

namespace {

// 2026/12/12 is a Saturday.
LocalTime saturday(int h, int mi, int s = 0, int ms = 0) {
  // The third field is the weekday with 0 for Sunday, as sunday0930 and the year-end cases also
  // use, so 6 matches Saturday 12/12; the fields run year, month, weekday, day, hour, minute,
  // second, millisecond.
  return LocalTime{2026, 12, 6, 12, uint16_t(h), uint16_t(mi), uint16_t(s), uint16_t(ms)};
}

class SendPlanTest : public ::testing::Test {
 protected:
  // Twenty empty saved records, as after a save.
  SendPlanTest() : log(clock), store(files, boxes, log) {
    // After these two calls snapshotSlot returns a record for the slots the tests touch, so
    // daily() can dereference it; a store that never loaded returns null instead.
    store.fillDefaultSlots();
    store.saveAll();
  }

  // Makes a slot send every day at `time` in hhmm form, so 930 is 09:30: enabled, all twelve
  // months (0xFFF), all seven weekdays (0x7F), with only sendTimes[0] set. It returns the snapshot
  // itself so a test can narrow one field, such as monthMask or endDate, on the same line.
  MailSetting& daily(int slot, const char* name, int time) {
    MailSetting& s = *store.snapshotSlot(slot);
    s.flags = MailSetting::Enabled;
    std::snprintf(s.name, sizeof s.name, "%s", name);
    s.sendTimes[0] = time;
    s.monthMask = 0xFFF;
    s.weekMask = 0x7F;
    return s;
  }

  // Members are built in this order, and log takes clock while store takes files, boxes and log,
  // so each must be declared before its user.
  MemoryFileSystem files;
  ScriptedMessageBoxes boxes;
  ManualClock clock;
  ActivityLog log;
  SettingsStore store;
};

TEST_F(SendPlanTest, ListsEveryEnabledOrNamedSettingInSlotOrder) {
  // At Saturday 10:00 slot 0's 09:30 has passed for today, so its next send is Sunday 12/13.
  daily(0, "朝の連絡", 930);
  daily(2, "月なし", 800).monthMask = 0;
  // Slot 4 has a name but no Enabled flag, so it is listed as disabled; unnamed disabled slots are
  // left out, and the list numbers are slot + 1.
  std::snprintf(store.snapshotSlot(4)->name, 32, "%s", "休止中");
  // Bit 1 of weekMask is Monday, so slot 6 next sends on 12/14.
  daily(6, "週明け", 1000).weekMask = 1u << 1;
  const SendPlan plan(store, saturday(10, 0));
  EXPECT_EQ(plan.listText(),
            "1. 朝の連絡  次回 2026/12/13(日) 09:30\n"
            "3. 月なし  送信されません（月が選ばれていません）\n"
            "5. 休止中  送信されません（無効です）\n"
            "7. 週明け  次回 2026/12/14(月) 10:00");
  // Slot 0's 12/13 09:30 comes before slot 6's 12/14 10:00.
  EXPECT_EQ(plan.earliestSlot(), 0);
  EXPECT_EQ(plan.next(2).reason, NextSend::NoMonth);
}

// A subject with dates in it is shown below its setting as the next mail
// will have it; a plain one, or one that never sends, is not repeated.
TEST_F(SendPlanTest, SubjectsWithDatesAreShownAsTheyWillGo) {
  // {m/d} and {aaa} take the date of the next send, Sunday 12/13, giving 12/13 and 日.
  std::snprintf(daily(0, "日報", 930).subject, MailSetting::SubjectSize, "%s",
                "【日報】{m/d}（{aaa}）");
  // Slot 1 still sends today at 17:00, so the month part starts from December 2026 and steps back
  // one month to 2026年11月.
  std::snprintf(daily(1, "請求", 1700).subject, MailSetting::SubjectSize, "%s",
                "{yyyy年m月,-1月}分 請求書");
  std::snprintf(daily(2, "普通", 800).subject, MailSetting::SubjectSize, "%s", "{team} 連絡");
  // Slot 3 has a date in its subject but never sends, so no subject line follows it.
  MailSetting& never = daily(3, "止め", 800);
  never.monthMask = 0;
  std::snprintf(never.subject, MailSetting::SubjectSize, "%s", "{m/d}");
  const SendPlan plan(store, saturday(10, 0));
  EXPECT_EQ(plan.listText(),
            "1. 日報  次回 2026/12/13(日) 09:30\n"
            "    件名: 【日報】12/13（日）\n"
            "2. 請求  次回 2026/12/12(土) 17:00\n"
            "    件名: 2026年11月分 請求書\n"
            "3. 普通  次回 2026/12/13(日) 08:00\n"
            "4. 止め  送信されません（月が選ばれていません）");
}

// A pending retry stands beside its setting's next send, the first one of
// each setting with the number of the attempt to come.
TEST_F(SendPlanTest, PendingRetriesAreListedBesideTheNextSend) {
  daily(0, "朝の連絡", 930);
  daily(1, "夕方", 1700);
  JournalRetry first;
  first.slot = 0;
  first.attempts = 2;
  first.next = saturday(10, 5);
  // later is passed to addRetries before first but falls due after it, at 10:30. The list shows
  // first at 10:05, and its 2 attempts so far make the next one the third.
  JournalRetry later = first;
  later.attempts = 1;
  later.next = saturday(10, 30);
  SendPlan plan(store, saturday(10, 0));
  LocalTime when{};
  // Before any retry is added there is none to report.
  EXPECT_FALSE(plan.firstRetry(&when));
  plan.addRetries({later, first});
  EXPECT_EQ(plan.listText(),
            "1. 朝の連絡  次回 2026/12/13(日) 09:30  再試行 10:05（3 回目）\n"
            "2. 夕方  次回 2026/12/12(土) 17:00");
  ASSERT_TRUE(plan.firstRetry(&when));
  // hour * 100 + minute turns 10:05 into 1005, the earlier of the two retries.
  EXPECT_EQ((when.hour * 100 + when.minute), 1005);
}

TEST_F(SendPlanTest, NoEnabledSettingSaysSo) {
  // A named but disabled slot alone still collapses the list to one line, and the tip gets no
  // next-send line.
  std::snprintf(store.snapshotSlot(4)->name, 32, "%s", "休止中");
  const SendPlan plan(store, saturday(10, 0));
  EXPECT_EQ(plan.listText(), "有効な設定はありません");
  EXPECT_EQ(plan.earliestSlot(), -1);
  EXPECT_EQ(plan.tipText(), "Zendrik");
}

// Slots no save file filled (a store that never loaded) count as empty
// settings.
TEST_F(SendPlanTest, SlotsWithoutARecordCountAsEmptySettings) {
  SettingsStore unloaded(files, boxes, log);
  ASSERT_EQ(unloaded.snapshotSlot(7), nullptr);
  const SendPlan plan(unloaded, saturday(10, 0));
  EXPECT_EQ(plan.listText(), "有効な設定はありません");
  EXPECT_EQ(plan.earliestSlot(), -1);
  // The unloaded store's missing slot must give the same reason as the fixture's saved empty slot
  // 7.
  EXPECT_EQ(plan.next(7).reason, SendPlan(store, saturday(10, 0)).next(7).reason);
}

TEST_F(SendPlanTest, TipShowsTheFirstMailOfAllSettings) {
  daily(1, "later", 1200);
  daily(3, "first", 1030);
  // Slots 3 and 5 both send at 10:30 today, and the tie goes to the lower slot, 3.
  daily(5, "same minute, later slot", 1030);
  // An endDate of 2026/12/01 lies before now, so slot 8 has no next send and cannot be the first.
  daily(8, "never", 900).endDate = 20261201;
  const SendPlan plan(store, saturday(10, 0));
  EXPECT_EQ(plan.earliestSlot(), 3);
  EXPECT_EQ(plan.tipText(), "Zendrik\n次回 12/12 10:30 first");
}

// The tip, and so the wake-up, pass over what the user skipped or sent
// early; the list says when nothing is left.
TEST_F(SendPlanTest, PassesOverTheStoresMarks) {
  daily(3, "first", 1030);
  daily(5, "later", 1100).endDate = 20261212;
  OccurrenceMarks marks;
  // Today's 10:30 of slot 3 is skipped, so its next send moves to 12/13. Slot 5 ends today and
  // today's 11:00 was sent early, so none of its sends are left.
  marks.set({3, 20261212, 1030, OccurrenceMarks::Skipped});
  marks.set({5, 20261212, 1100, OccurrenceMarks::SentEarly});
  store.setMarks(marks);
  const SendPlan plan(store, saturday(10, 0));
  EXPECT_EQ(plan.tipText(), "Zendrik\n次回 12/13 10:30 first");
  EXPECT_EQ(plan.listText(),
            "4. first  次回 2026/12/13(日) 10:30\n"
            "6. later  送信されません（残りの送信はすべてスキップか送信済みです）");
}

TEST_F(SendPlanTest, TipTakesTheWholeNameAndFitsTheTipField) {
  // A name field filled to its last byte, without a terminator.
  std::string name;
  for (int i = 0; i < 16; ++i) name += "名";
  daily(0, "", 1030);
  // memcpy copies exactly the field's 32 bytes, and the expected tip holds all of name, so the
  // test relies on these sixteen characters filling those 32 bytes with no NUL.
  std::memcpy(store.snapshotSlot(0)->name, name.data(), 32);
  const std::string tip = SendPlan(store, saturday(10, 0)).tipText();
  EXPECT_EQ(tip, "Zendrik\n次回 12/12 10:30 " + name);
  EXPECT_LE(tip.size(), SendPlan::TipLimit);

  // With an empty name the tip ends at the time, with no trailing space.
  std::memset(store.snapshotSlot(0)->name, 0, 32);
  EXPECT_EQ(SendPlan(store, saturday(10, 0)).tipText(), "Zendrik\n次回 12/12 10:30");
}

TEST(SendPlan, WarningText) {
  // The warning puts この設定は in front of the same reason text the list uses.
  EXPECT_EQ(SendPlan::warningText(NextSend::NoMonth),
            "この設定は送信されません（月が選ばれていません）");
}

TEST(SendPlan, WaitReachesTheStartOfTheDueMinuteAndStopsAtAnHour) {
  struct Case {
    LocalTime now;
    LocalTime due;
    uint32_t wait;
  };
  const LocalTime sunday0930{2026, 12, 0, 13, 9, 30, 0, 0};
  const LocalTime newYear0000{2027, 1, 5, 1, 0, 0, 0, 0};
  // The wait runs to the start of the due minute and stops at 3600000 (an hour). For example,
  // 10:00:12.345 to 10:02 gives 120000 - 12345 = 107655, and 09:29:59.999 to 10:30 would be
  // 3600001, so it is cut to the hour. Dec 31 23:59:30 to Jan 1 00:00 crosses the year and gives
  // 30000.
  const Case cases[] = {
      {saturday(10, 0), saturday(10, 1), 60000},
      {saturday(10, 0, 59, 999), saturday(10, 1), 1},
      {saturday(10, 0, 12, 345), saturday(10, 2), 2 * 60000 - 12345},
      {saturday(9, 30, 0), saturday(10, 30), 3600000},
      {saturday(9, 29, 59, 999), saturday(10, 30), 3600000},
      {saturday(9, 30, 0, 1), saturday(10, 30), 3599999},
      {saturday(23, 59, 30), sunday0930, 3600000},
      {LocalTime{2026, 12, 4, 31, 23, 59, 30, 0}, newYear0000, 30000},
      {saturday(10, 0), LocalTime{2027, 9, 1, 13, 9, 30, 0, 0}, 3600000},
  };
  for (const Case& c : cases) {
    // The streamed times name the failing case, since every case runs through this one
    // expectation.
    EXPECT_EQ(SendPlan::waitMs(c.now, c.due), c.wait)
        << c.now.hour << ":" << c.now.minute << ":" << c.now.second << " to " << c.due.month << "/"
        << c.due.day << " " << c.due.hour << ":" << c.due.minute;
  }
}

}  // namespace
