/*
 * Tests `NextSend::find`, which computes the next send time of a mail setting, or the reason there
 * is none, from a given local time. A table of cases builds settings from compact rows and
 * compares a formatted result. A second test runs each case that has an occurrence through a real
 * `Scheduler` over an in-memory store, with the clock set to the found time. It expects the first
 * mail sent to be that same occurrence. Further tests cover skipped and sent-early marks under a
 * holiday rule, and the ordering given by `before`.
 */
#include "schedule/NextSend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "delivery/MailSender.h"
#include "platform/ActivityLog.h"
#include "schedule/BusinessCalendar.h"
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

// Masks are bit sets: month m is bit m-1, day d is bit d-1, and weekdays start at bit 0. Since
// Monday is bit 1, bit 0 is Sunday and 0x3E covers bits 1 to 5.
const uint32_t kAllMonths = 0xFFF;
const uint32_t kAllWeekdays = 0x7F;
const uint32_t kMondayToFriday = 0x3E;
const uint32_t kMonday = 1u << 1;
const uint32_t kFebruary = 1u << 1;
const uint32_t kDay1 = 1u << 0;
const uint32_t kDay13 = 1u << 12;
const uint32_t kDay29 = 1u << 28;

// The defaults describe an enabled daily setting at 09:30, with every weekday and month, no
// day-of-month bits, and a validity written as YYYYMMDD integers.
struct Setting {
  uint32_t flags = MailSetting::Enabled;
  int32_t operation = MailSetting::Or;
  uint32_t weekMask = kAllWeekdays;
  uint32_t dayMask = 0;
  std::vector<int> times{930};  // slot j gets |times[j]|, in use unless negative
  uint32_t monthMask = kAllMonths;
  int32_t startDate = 20000101;
  int32_t endDate = 30000101;
};

// A negative time keeps its absolute value in `sendTimes` but leaves its `timeMask` bit clear. For
// example, {1800, -900} stores 1800 and 900 with timeMask 0b01. `sendTimes` must have at least as
// many entries as the row has times.
MailSetting make(const Setting& row) {
  MailSetting s;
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
  return s;
}

struct Case {
  const char* name;
  Setting setting;
  LocalTime now;
  // "YYYY/MM/DD(曜) hh:mm j=N" for an occurrence, else the reason's text.
  std::string expected;
};

// Produces either the reason's text or, for example, "2026/12/14(月) 09:30 j=0", which is the form
// of every `expected` string in the cases.
std::string describe(const NextSend& next) {
  if (!next.sends()) return NextSend::reasonText(next.reason);
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d(%s) %02d:%02d j=%d", next.when.year,
                next.when.month, next.when.day, NextSend::weekdayText(next.when.dayOfWeek),
                next.when.hour, next.when.minute, next.timeSlot);
  return text;
}

// Daily at 09:30, every month.
Setting daily() { return Setting(); }

// Starts from the defaults so each case states only the fields that differ from a daily 09:30
// send.
Setting with(std::function<void(Setting&)> edit) {
  Setting s;
  edit(s);
  return s;
}

// 2026/12/12 is a Saturday.
const Case kCases[] = {
    {"DailyAllMonthsLaterToday", daily(), at(2026, 12, 12, 8, 0), "2026/12/12(土) 09:30 j=0"},
    {"WeekdaysSeenFromSaturday", with([](Setting& s) { s.weekMask = kMondayToFriday; }),
     at(2026, 12, 12, 8, 0), "2026/12/14(月) 09:30 j=0"},
    {"AndMondayThe13th", with([](Setting& s) {
       // And needs both the weekday and the day. The first Monday the 13th after 2026/12/12 is
       // 2027/9/13.
       s.operation = MailSetting::And;
       s.weekMask = kMonday;
       s.dayMask = kDay13;
     }),
     at(2026, 12, 12, 8, 0), "2027/09/13(月) 09:30 j=0"},
    {"XorMondayAndThe1stSkipsMondayThe1st", with([](Setting& s) {
       // Xor takes days matching exactly one side. 2027/1/1 is a Friday, so 2/1 is a Monday the
       // 1st and is passed over, leaving Monday 2/8.
       s.operation = MailSetting::Xor;
       s.weekMask = kMonday;
       s.dayMask = kDay1;
     }),
     at(2027, 1, 31, 10, 0), "2027/02/08(月) 09:30 j=0"},
    {"XorMondayAndThe1stTakesAFridayThe1st", with([](Setting& s) {
       // 2027/1/1 matches only the day side, so Xor accepts it.
       s.operation = MailSetting::Xor;
       s.weekMask = kMonday;
       s.dayMask = kDay1;
     }),
     at(2026, 12, 29, 10, 0), "2027/01/01(金) 09:30 j=0"},
    {"February29InALeapYearOnlyValidity", with([](Setting& s) {
       // With Or and no weekdays, only the 29th counts, and only in February. The validity window
       // holds exactly one such day, 2028/2/29.
       s.weekMask = 0;
       s.dayMask = kDay29;
       s.monthMask = kFebruary;
       s.startDate = 20270101;
       s.endDate = 20281231;
     }),
     at(2026, 12, 12, 8, 0), "2028/02/29(火) 09:30 j=0"},
    {"February29WithoutALeapYearInTheValidity", with([](Setting& s) {
       // The same rule with a validity covering only 2027, which has no February 29, so no day
       // qualifies.
       s.weekMask = 0;
       s.dayMask = kDay29;
       s.monthMask = kFebruary;
       s.startDate = 20270101;
       s.endDate = 20271231;
     }),
     at(2026, 12, 12, 8, 0), "有効期間内に当てはまる日がありません"},
    {"ValidityEndedYesterday", with([](Setting& s) { s.endDate = 20261211; }),
     at(2026, 12, 12, 8, 0), "有効期間が終わっています"},
    {"ValidityEndsTodayAfterTheLastSend", with([](Setting& s) { s.endDate = 20261212; }),
     at(2026, 12, 12, 10, 0), "有効期間内に当てはまる日がありません"},
    {"ValidityStartsLater", with([](Setting& s) { s.startDate = 20270315; }),
     at(2026, 12, 12, 8, 0), "2027/03/15(月) 09:30 j=0"},
    {"ValidityStartsBeyondTenYears", with([](Setting& s) { s.startDate = 20361213; }),
     at(2026, 12, 12, 8, 0), "有効期間内に当てはまる日がありません"},
    {"ValidityStartsOnTheLastDayOfTenYears", with([](Setting& s) { s.startDate = 20361212; }),
     at(2026, 12, 12, 8, 0), "2036/12/12(金) 09:30 j=0"},
    {"NoMonth", with([](Setting& s) { s.monthMask = 0; }), at(2026, 12, 12, 8, 0),
     "月が選ばれていません"},
    {"AndWithNoWeekday", with([](Setting& s) {
       // And with an empty weekday set can never match, whatever days are set.
       s.operation = MailSetting::And;
       s.weekMask = 0;
       s.dayMask = kDay13;
     }),
     at(2026, 12, 12, 8, 0), "曜日と日の組み合わせに当てはまる日がありません"},
    {"OrWithNeither", with([](Setting& s) { s.weekMask = 0; }), at(2026, 12, 12, 8, 0),
     "曜日と日の組み合わせに当てはまる日がありません"},
    {"XorWithEverything", with([](Setting& s) {
       // All seven weekdays and all 31 day bits mean every date matches both sides, so Xor leaves
       // nothing.
       s.operation = MailSetting::Xor;
       s.dayMask = 0x7FFFFFFF;
     }),
     at(2026, 12, 12, 8, 0), "曜日と日の組み合わせに当てはまる日がありません"},
    {"UnknownOperator", with([](Setting& s) { s.operation = 3; }), at(2026, 12, 12, 8, 0),
     "曜日と日の組み合わせに当てはまる日がありません"},
    {"NotEnabledComesFirst", with([](Setting& s) {
       // Enabled is missing, and the disabled reason wins over the missing month and the unused
       // send time.
       s.flags = MailSetting::SendUnsent;
       s.monthMask = 0;
       s.times = {-930};
     }),
     at(2026, 12, 12, 8, 0), "無効です"},
    {"NoSendTimeBeforeNoMonth", with([](Setting& s) {
       // The missing-send-time check comes before the missing-month check. The next few cases fix
       // the rest of that priority order.
       s.times = {-930};
       s.monthMask = 0;
     }),
     at(2026, 12, 12, 8, 0), "送信時刻がありません"},
    {"SendTimeOutOfTheDayIsNone", with([](Setting& s) { s.times = {2400}; }),
     at(2026, 12, 12, 8, 0), "送信時刻がありません"},
    {"NoMonthBeforeNoCombination", with([](Setting& s) {
       // The missing-month check comes before the weekday/day combination check.
       s.monthMask = 0;
       s.weekMask = 0;
     }),
     at(2026, 12, 12, 8, 0), "月が選ばれていません"},
    {"NoCombinationBeforeValidityOver", with([](Setting& s) {
       // The combination check comes before the expired validity, even with an end date years in
       // the past.
       s.weekMask = 0;
       s.endDate = 20200101;
     }),
     at(2026, 12, 12, 8, 0), "曜日と日の組み合わせに当てはまる日がありません"},
    {"SendTimeLaterToday", daily(), at(2026, 12, 12, 9, 29, 59), "2026/12/12(土) 09:30 j=0"},
    {"SendTimeThisMinuteIsTomorrow", daily(), at(2026, 12, 12, 9, 30, 0),
     "2026/12/13(日) 09:30 j=0"},
    {"SendTimeEarlierTodayIsTomorrow", daily(), at(2026, 12, 12, 9, 31),
     "2026/12/13(日) 09:30 j=0"},
    {"At2359TheSameMinuteIsTheNextDayAndYear", with([](Setting& s) { s.times = {2359}; }),
     at(2026, 12, 31, 23, 59, 30), "2027/01/01(金) 23:59 j=0"},
    {"At2359MidnightIsTheNextDay", with([](Setting& s) { s.times = {0}; }),
     at(2026, 12, 31, 23, 59, 30), "2027/01/01(金) 00:00 j=0"},
    {"EarliestOfSeveralSendTimes", with([](Setting& s) {
       // Slot 1 is unused. 12:00 is the earliest send time and appears in slots 2 and 3, and the
       // lower index, j=2, is reported.
       s.times = {1800, -700, 1200, 1200};
     }),
     at(2026, 12, 12, 8, 0), "2026/12/12(土) 12:00 j=2"},
    {"UnusedSendTimeIsSkipped", with([](Setting& s) {
       // The unused 09:00 slot is ignored even though it falls before 18:00.
       s.times = {1800, -900};
     }),
     at(2026, 12, 12, 8, 0), "2026/12/12(土) 18:00 j=0"},
    {"EarliestSendTimeOnTheNextDay", with([](Setting& s) {
       // At 19:00 both times have passed today, so the earliest one on the next day wins, 07:00 in
       // slot 1.
       s.times = {1800, 700};
     }),
     at(2026, 12, 12, 19, 0), "2026/12/13(日) 07:00 j=1"},
};

class NextSendTest : public ::testing::TestWithParam<Case> {};

TEST_P(NextSendTest, FindsTheNextOccurrenceOrTheReason) {
  const Case& c = GetParam();
  EXPECT_EQ(describe(NextSend::find(make(c.setting), c.now)), c.expected);
}

// What the scheduler sends first between `now` and the occurrence found is
// that very occurrence, and nothing before it.
class RecordingSender : public MailSender {
 public:
  // Records the reason text of every send and reports success, so the scheduler carries on without
  // real delivery.
  int sendSetting(const MailSetting&, const Profile&, ActivityLog&, int,
                  const char* reason) override {
    reasons.push_back(reason);
    return 0;
  }
  std::vector<std::string> reasons;
};

// Cases that report a reason have no time to check and end here.
TEST_P(NextSendTest, TheSchedulerSendsFirstWhatWasFound) {
  const Case& c = GetParam();
  const MailSetting setting = make(c.setting);
  const NextSend next = NextSend::find(setting, c.now);
  if (!next.sends()) return;
  MemoryFileSystem files;
  ScriptedMessageBoxes boxes;
  // The clock stands exactly at the found occurrence, so the scheduler sees it as due.
  ManualClock clock(next.when);
  ActivityLog log(clock);
  SettingsStore store(files, boxes, log);
  // The store is set up and saved before slot 0 is replaced with the case's setting. The save must
  // succeed for the check to run.
  store.applyProfileDefaults();
  store.setSaveFilePath("zendrik.dat");
  store.fillDefaultSlots();
  store.setSlot(0, setting.clone());
  ASSERT_EQ(store.saveAll(), 0);
  // Setting the last check to the case's `now` makes the scheduler look at the span from `now` up
  // to the clock time.
  store.profile().lastCheck = c.now;
  RecordingSender sender;
  InlineMailWorker worker(sender, log);
  Scheduler scheduler(clock, store, worker.worker, log);
  scheduler.checkSchedule(false);
  ASSERT_FALSE(sender.reasons.empty());
  char expected[96];
  // Slot 0 appears as "i=1" in the scheduler's reason text, and the time slot appears as j.
  std::snprintf(expected, sizeof expected, "send mail timer: %04d/%02d/%02d %02d:%02d: i=1,j=%d",
                next.when.year, next.when.month, next.when.day, next.when.hour, next.when.minute,
                next.timeSlot);
  EXPECT_EQ(sender.reasons.front(), expected);
}

// Each case's name becomes the test's name, so every name must be a valid gtest identifier and
// unique.
INSTANTIATE_TEST_SUITE_P(Cases, NextSendTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// A skipped or sent-early occurrence is passed over as the scheduler passes
// it: the mark names the day the occurrence goes on, for a moved one the
// business day it moved to. Marks of another slot change nothing.
TEST(NextSend, PassesOverMarkedOccurrences) {
  using Mark = OccurrenceMarks::Mark;
  const OccurrenceMarks::Kind skip = OccurrenceMarks::Skipped;
  const OccurrenceMarks::Kind early = OccurrenceMarks::SentEarly;
  // Daily at 09:30 and 17:00, and a second send time at 09:30 (j=2).
  const MailSetting daily = make(with([](Setting& s) { s.times = {930, 1700, 930}; }));
  // Fridays at 09:00, the business day before a day off; 2026/3/20 is
  // 春分の日, so that Friday's mail goes on Thursday 3/19.
  MailSetting friday = make(with([](Setting& s) {
    // Bit 5 is Friday.
    s.weekMask = 1u << 5;
    s.times = {900};
  }));
  // A Friday that is not a business day is sent on the business day before it instead.
  friday.holidayRule = SendDays::Previous;
  MailSetting lastDay = daily;
  lastDay.endDate = 20261213;
  // A case holds a reference to one of the local settings above, which all outlive the loop.
  const struct {
    const char* name;
    const MailSetting& setting;
    LocalTime now;
    std::vector<Mark> marks;
    std::string expected;
  } cases[] = {
      {"no mark", daily, at(2026, 12, 12, 8, 0), {}, "2026/12/12(土) 09:30 j=0"},
      {"09:30 skipped, both of its send times",
       daily,
       at(2026, 12, 12, 8, 0),
       {{3, 20261212, 930, skip}},
       "2026/12/12(土) 17:00 j=1"},
      {"09:30 sent early",
       daily,
       at(2026, 12, 12, 8, 0),
       {{3, 20261212, 930, early}},
       "2026/12/12(土) 17:00 j=1"},
      {"the whole day",
       daily,
       at(2026, 12, 12, 8, 0),
       {{3, 20261212, 930, skip}, {3, 20261212, 1700, early}},
       "2026/12/13(日) 09:30 j=0"},
      {"another slot's mark",
       daily,
       at(2026, 12, 12, 8, 0),
       {{4, 20261212, 930, skip}},
       "2026/12/12(土) 09:30 j=0"},
      {"another day's mark",
       daily,
       at(2026, 12, 12, 8, 0),
       {{3, 20261213, 930, skip}},
       "2026/12/12(土) 09:30 j=0"},
      {"a moved one by the day it goes",
       friday,
       at(2026, 3, 18, 12, 0),
       {{3, 20260319, 900, skip}},
       "2026/03/27(金) 09:00 j=0"},
      {"a moved one by the day it was due: no mark of it",
       friday,
       at(2026, 3, 18, 12, 0),
       {{3, 20260320, 900, skip}},
       "2026/03/19(木) 09:00 j=0"},
      {"everything left",
       lastDay,
       at(2026, 12, 13, 12, 0),
       {{3, 20261213, 1700, skip}},
       "残りの送信はすべてスキップか送信済みです"},
  };
  // The extra parentheses make this a variable built from a temporary `BusinessDays`, not a
  // function declaration.
  const BusinessCalendar calendar((BusinessDays()));
  for (const auto& c : cases) {
    // Fresh marks for each case. A mark is (slot, date, time, kind), and find is given slot 3, so
    // marks for slot 4 must be ignored.
    OccurrenceMarks marks;
    for (const Mark& mark : c.marks) marks.set(mark);
    EXPECT_EQ(describe(NextSend::find(c.setting, c.now, calendar, marks, 3)), c.expected) << c.name;
  }
}

// `before` compares the date and then the time, and is strict. A result without an occurrence
// comes after every result and is never before another, itself included.
TEST(NextSend, EarlierOrdersByDateThenTimeAndNeverIsLast) {
  // A default-constructed result has no occurrence.
  NextSend never;
  NextSend a;
  a.reason = NextSend::Sends;
  a.when = at(2026, 12, 13, 9, 30);
  NextSend b = a;
  b.when = at(2026, 12, 13, 9, 31);
  NextSend c = a;
  c.when = at(2026, 12, 14, 0, 0);
  EXPECT_TRUE(a.before(b));
  EXPECT_FALSE(b.before(a));
  EXPECT_FALSE(a.before(a));
  EXPECT_TRUE(b.before(c));
  EXPECT_TRUE(c.before(never));
  EXPECT_FALSE(never.before(a));
  EXPECT_FALSE(never.before(never));
}

}  // namespace
