/*
 * Tests for SendPlanView, the send plan's list. Each fixture saves a fresh default store to an
 * in-memory file system, then edits slot snapshots and the business calendar. Each test builds a
 * view from the store, a retry list and a fixed now, and compares its rows, headings, busy-day
 * masks and never-sending lines as text. The last two tests call the view's static helpers with a
 * bare PlannedSend, so they need no store.
 */
#include "schedule/SendPlanView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ActivityLog.h"
#include "schedule/RetryPlan.h"
#include "schedule/SendDays.h"
#include "settings/MailSetting.h"
#include "settings/OccurrenceMarks.h"
#include "settings/SettingsStore.h"
#include "testing/ManualClock.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedMessageBoxes.h"
#include "testing/TestLocalTime.h"

namespace {

// Day d sets bit d-1, the layout busyDays returns; {2, 6} gives 0x22.
uint32_t days(std::initializer_list<int> list) {
  uint32_t mask = 0;
  for (int d : list) mask |= 1u << (d - 1);
  return mask;
}

// A whole row becomes one string with its five columns joined by " | ", so an empty attachments
// column shows as two separators with nothing between them.
std::vector<std::string> lines(const std::vector<SendPlanView::Row>& rows) {
  std::vector<std::string> out;
  for (const SendPlanView::Row& row : rows)
    out.push_back(row.when + " | " + row.setting + " | " + row.subject + " | " + row.attachments +
                  " | " + row.state);
  return out;
}

// Monday 2026/03/02 08:30; the days off are the weekends, the law's
// holidays (3/20 春分の日), the company's 3/10-3/11 and an added 3/25.
const LocalTime kMarch2 = at(2026, 3, 2, 8, 30);

class SendPlanViewTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so clock exists before log, and files, boxes and
  // log exist before store.
  SendPlanViewTest() : log(clock), store(files, boxes, log) {
    store.applyProfileDefaults();
    store.setSaveFilePath("zendrik.dat");
    store.fillDefaultSlots();
    store.saveAll();
    store.profile().retryFailed = 1;
  }

  // Edits the slot's snapshot in place and returns it, so callers can set masks afterwards. Times
  // are hhmm, so 900 shows as 09:00, and 0xFFF sets all twelve month bits.
  MailSetting& saved(int slot, const char* name, const char* subject, int time) {
    MailSetting& s = *store.snapshotSlot(slot);
    s.flags = MailSetting::Enabled;
    std::snprintf(s.name, sizeof s.name, "%s", name);
    std::snprintf(s.subject, sizeof s.subject, "%s", subject);
    s.sendTimes[0] = time;
    s.monthMask = 0xFFF;
    return s;
  }

  // Slot 3 sends only on 3/2 at 08:00, which is half an hour before kMarch2. It therefore shows
  // only through the retry from retries(). The 3/26 skip marks slot 2's 3/25 occurrence at the day
  // it moved to.
  void fillMarch() {
    BusinessDays calendar;
    calendar.companyHolidays = {{20260310, 20260311}};
    calendar.extraHolidays = {20260325};
    store.setBusinessDays(calendar);

    MailSetting& weekly = saved(0, "週報", "週報{m/d}", 900);  // Mondays and Fridays
    weekly.weekMask = 1u << 1 | 1u << 5;
    weekly.holidayRule = SendDays::Skip;
    weekly.attachments = {"C:\\a.xlsx", "C:\\b.pdf"};
    MailSetting& monthly = saved(1, "月次", "月次報告", 1000);
    monthly.dayMask = days({10, 20});
    monthly.holidayRule = SendDays::Previous;
    MailSetting& first = saved(2, "月初", "月初の連絡", 1200);
    first.dayMask = days({1, 25});
    first.holidayRule = SendDays::Next;
    MailSetting& daily = saved(3, "日次", "日次", 800);
    daily.weekMask = 0x7F;
    daily.startDate = daily.endDate = 20260302;

    OccurrenceMarks marks;
    marks.set({0, 20260309, 900, OccurrenceMarks::Skipped});
    marks.set({0, 20260313, 900, OccurrenceMarks::SentEarly});
    marks.set({2, 20260326, 1200, OccurrenceMarks::Skipped});
    store.setMarks(marks);
  }

  // One attempt is already made, so the row reads as the second attempt at 09:00. The fingerprint
  // comes from the slot as it now stands, so the retry matches the current setting.
  std::vector<JournalRetry> retries() {
    JournalRetry r;
    r.slot = 3;
    r.due = at(2026, 3, 2, 8, 0);
    r.attempts = 1;
    r.next = at(2026, 3, 2, 9, 0);
    r.firstFailure = r.due;
    r.setting = RetryPlan::fingerprint(*store.snapshotSlot(3));
    return {r};
  }

  MemoryFileSystem files;
  ScriptedMessageBoxes boxes;
  ManualClock clock;
  ActivityLog log;
  SettingsStore store;
};

// With no day chosen: the thirty days from today, every state in its words,
// the subject as it will go, the files counted (none: blank).
TEST_F(SendPlanViewTest, TheDaysAheadInTheListsColumns) {
  fillMarch();
  const SendPlanView view(store, retries(), kMarch2);
  // Settings are numbered from one (slot 0 is "1."), and the retry sorts before the weekly send of
  // the same minute. The weekly 3/20 send is dropped by its Skip rule, and nothing falls after
  // 3/30 within the thirty days.
  EXPECT_EQ(
      lines(view.rows(0)),
      (std::vector<std::string>{
          "2026/03/02(月) 09:00 | 4. 日次 | 日次 |  | 再試行 2 回目",
          "2026/03/02(月) 09:00 | 1. 週報 | 週報3/2 | 2 | 予定",
          "2026/03/02(月) 12:00 | 3. 月初 | 月初の連絡 |  | 次の営業日へ移動（3/1 日曜日）",
          "2026/03/06(金) 09:00 | 1. 週報 | 週報3/6 | 2 | 予定",
          "2026/03/09(月) 09:00 | 1. 週報 | 週報3/9 | 2 | スキップ",
          "2026/03/09(月) 10:00 | 2. 月次 | 月次報告 |  | 前の営業日へ移動（3/10 会社の休日）",
          "2026/03/13(金) 09:00 | 1. 週報 | 週報3/13 | 2 | 送信済み（早め）",
          "2026/03/16(月) 09:00 | 1. 週報 | 週報3/16 | 2 | 予定",
          "2026/03/19(木) 10:00 | 2. 月次 | 月次報告 |  | 前の営業日へ移動（3/20 春分の日）",
          "2026/03/23(月) 09:00 | 1. 週報 | 週報3/23 | 2 | 予定",
          "2026/03/26(木) 12:00 | 3. 月初 | 月初の連絡 |  | スキップ",
          "2026/03/27(金) 09:00 | 1. 週報 | 週報3/27 | 2 | 予定",
          "2026/03/30(月) 09:00 | 1. 週報 | 週報3/30 | 2 | 予定",
      }));
  // Day 0 means no day was chosen: the heading names the first of the thirty days.
  EXPECT_EQ(view.heading(0, false), "2026/03/02(月) から 30 日間");
  EXPECT_EQ(view.today(), 20260302);
  // 3/13 sent early and 3/26 skipped leave their days plain.
  EXPECT_EQ(view.busyDays(2026, 3), days({2, 6, 9, 16, 19, 23, 27, 30}));
}

// The span ends with its thirtieth day; a chosen day lists that day alone.
TEST_F(SendPlanViewTest, TheSpanIsThirtyDaysAndADayIsOne) {
  // Thirty rows from 3/2 to 3/31 show every day sending, weekends and 3/20 included, under the
  // default calendar and holiday rule.
  MailSetting& daily = saved(0, "毎日", "s", 900);
  daily.weekMask = 0x7F;
  store.setBusinessDays(BusinessDays());
  const SendPlanView view(store, {}, kMarch2);
  const std::vector<SendPlanView::Row> span = view.rows(0);
  ASSERT_EQ(span.size(), 30u);
  EXPECT_EQ(span.front().when, "2026/03/02(月) 09:00");
  EXPECT_EQ(span.back().when, "2026/03/31(火) 09:00");
  // A chosen date after the thirty-day span is still listed, alone.
  EXPECT_EQ(lines(view.rows(20260401)),
            std::vector<std::string>{"2026/04/01(水) 09:00 | 1. 毎日 | s |  | 予定"});
  // Today's send once its minute has come is no more to come.
  EXPECT_EQ(SendPlanView(store, {}, at(2026, 3, 2, 9, 0)).rows(0).size(), 29u);
}

// A day off's names follow a full-width space, joined by "、" when there are several. An unnamed
// weekend such as 3/7 gets no names. With empty set, a "no sends" note is added last.
TEST_F(SendPlanViewTest, HeadingNamesTheDaysOffOfTheDayChosen) {
  fillMarch();
  BusinessDays calendar = store.businessDays();
  calendar.yearEnd = true;
  store.setBusinessDays(calendar);
  const SendPlanView view(store, {}, kMarch2);
  const struct {
    int32_t date;
    bool empty;
    const char* heading;
  } cases[] = {
      {20260302, false, "2026/03/02(月)"},
      {20260320, true, "2026/03/20(金)　休日: 春分の日　送信予定はありません"},
      {20260310, true, "2026/03/10(火)　休日: 会社の休日　送信予定はありません"},
      {20260325, true, "2026/03/25(水)　休日: 休日　送信予定はありません"},
      {20260307, true, "2026/03/07(土)　送信予定はありません"},
      {20270101, true, "2027/01/01(金)　休日: 元日、年末年始　送信予定はありません"},
      {0, true, "2026/03/02(月) から 30 日間　送信予定はありません"},
  };
  // The date is streamed so a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(view.heading(c.date, c.empty), c.heading) << c.date;
}

// As the old list said it: the number, the name, and why.
TEST_F(SendPlanViewTest, SettingsThatNeverSendWithTheirReasons) {
  // 0x3E is Monday to Friday, so slot 0 sends and is absent from the expected list, as are the
  // untouched default slots.
  saved(0, "毎週", "s", 900).weekMask = 0x3E;
  saved(2, "月なし", "s", 900).monthMask = 0;
  // Slot 4 gets a name but no flags, so it is listed as disabled.
  std::snprintf(store.snapshotSlot(4)->name, 32, "%s", "休止中");
  MailSetting& over = saved(6, "終了済み", "s", 900);
  over.weekMask = 0x3E;
  over.endDate = 20260228;
  const SendPlanView view(store, {}, kMarch2);
  EXPECT_EQ(view.neverSending(), (std::vector<std::string>{
                                     "3. 月なし  送信されません（月が選ばれていません）",
                                     "5. 休止中  送信されません（無効です）",
                                     "7. 終了済み  送信されません（有効期間が終わっています）",
                                 }));
}

// What each state lets the user do: skip what would go, take a skip back,
// send now an occurrence not yet sent (a retry's is past).
TEST(SendPlanViewActions, FollowTheState) {
  // A retry's own occurrence is past, so with attempt 2 sending early is never offered. A skipped
  // retry can still be taken back.
  const struct {
    PlannedSend::State state;
    int attempt;
    bool skip, undo, early;
  } cases[] = {
      {PlannedSend::Planned, 0, true, false, true},
      {PlannedSend::Moved, 0, true, false, true},
      {PlannedSend::Skipped, 0, false, true, true},
      {PlannedSend::SentEarly, 0, false, false, false},
      {PlannedSend::Retry, 2, true, false, false},
      {PlannedSend::Skipped, 2, false, true, false},
      {PlannedSend::TooLate, 2, false, false, false},
  };
  for (const auto& c : cases) {
    PlannedSend send;
    send.state = c.state;
    send.attempt = c.attempt;
    // State and attempt are streamed so a failing case names itself.
    EXPECT_EQ(SendPlanView::canSkip(send), c.skip) << c.state << " " << c.attempt;
    EXPECT_EQ(SendPlanView::canUndoSkip(send), c.undo) << c.state << " " << c.attempt;
    EXPECT_EQ(SendPlanView::canSendEarly(send), c.early) << c.state << " " << c.attempt;
  }
}

// With no calendar, a moved-from day is named by its weekday when it is a weekend, and by the
// generic "休日" otherwise. 3/4 is a Wednesday.
TEST(SendPlanViewState, TooLateAndMovesWithoutAName) {
  PlannedSend send;
  send.state = PlannedSend::TooLate;
  EXPECT_EQ(SendPlanView::stateText(send), "遅れの上限で送信しない");
  send.state = PlannedSend::Moved;
  send.movedFrom = at(2026, 3, 7, 0, 0);
  send.movedEarlier = true;
  EXPECT_EQ(SendPlanView::stateText(send), "前の営業日へ移動（3/7 土曜日）");
  // A day off with no name but not a weekend (a calendar of another kind).
  send.movedFrom = at(2026, 3, 4, 0, 0);
  EXPECT_EQ(SendPlanView::stateText(send), "前の営業日へ移動（3/4 休日）");
}

}  // namespace
