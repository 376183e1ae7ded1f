/*
 * Tests the two checks of FormEntries. scheduleError returns the message for the first wrong entry
 * in the order name, start date, end date, send time. addressingError returns the message for the
 * destination and then the subject. Each returns null when its entries pass. Every case starts
 * from a valid form and changes one or two entries, so both the message and the order in which
 * entries are checked can be seen.
 */
#include "settings/FormEntries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char kName[] = "設定名を入力してください";
const char kStart[] = "開始年月日の入力値に誤りがあります";
const char kEnd[] = "終了年月日の入力値に誤りがあります";
const char kTime[] = "送信時間の入力値に誤りがあります";
const char kTo[] = "宛先を入力してください";
const char kSubject[] = "件名を入力してください";

// The dates run from 2005-06-01 to 2030-12-31 and the time is 09:30. Each case edits a fresh copy.
FormEntries valid() {
  FormEntries e;
  e.startDate[0] = 2005, e.startDate[1] = 6, e.startDate[2] = 1;
  e.endDate[0] = 2030, e.endDate[1] = 12, e.endDate[2] = 31;
  e.sendHour = 9, e.sendMinute = 30;
  return e;
}

// Null becomes "(none)", so the expectations compare strings rather than pointers and a missing
// message reads clearly in a failure.
std::string text(const char* message) { return message ? message : "(none)"; }

TEST(FormEntries, ScheduleErrorNamesTheFirstWrongEntry) {
  struct Case {
    const char* what;
    void (*edit)(FormEntries&);
    const char* expected;  // null: passes
  };
  // Day 0 passes while month 0 fails, and 29 February passes only in the leap year 2004. Empty
  // addressing fields leave this check unaffected.
  const Case cases[] = {
      {"all valid", [](FormEntries&) {}, nullptr},
      {"empty name", [](FormEntries& e) { e.nameEmpty = true; }, kName},
      {"name before dates", [](FormEntries& e) { e.nameEmpty = true, e.startDate[1] = 13; }, kName},
      {"month 0", [](FormEntries& e) { e.startDate[1] = 0; }, kStart},
      {"month 13", [](FormEntries& e) { e.startDate[1] = 13; }, kStart},
      {"day 0 is taken", [](FormEntries& e) { e.startDate[2] = 0; }, nullptr},
      {"31 June", [](FormEntries& e) { e.startDate[1] = 6, e.startDate[2] = 31; }, kStart},
      {"29 Feb 2004",
       [](FormEntries& e) { e.startDate[1] = 2, e.startDate[2] = 29, e.startDate[0] = 2004; },
       nullptr},
      {"29 Feb 2005",
       [](FormEntries& e) { e.startDate[1] = 2, e.startDate[2] = 29, e.startDate[0] = 2005; },
       kStart},
      {"start checked first", [](FormEntries& e) { e.startDate[1] = 0, e.endDate[1] = 0; }, kStart},
      {"end 32 Dec", [](FormEntries& e) { e.endDate[2] = 32; }, kEnd},
      {"negative year", [](FormEntries& e) { e.endDate[0] = -1; }, kEnd},
      {"23:59", [](FormEntries& e) { e.sendHour = 23, e.sendMinute = 59; }, nullptr},
      {"hour 24", [](FormEntries& e) { e.sendHour = 24; }, kTime},
      {"minute 60", [](FormEntries& e) { e.sendMinute = 60; }, kTime},
      {"negative minute", [](FormEntries& e) { e.sendMinute = -1; }, kTime},
      {"addressing is not looked at", [](FormEntries& e) { e.toEmpty = e.subjectEmpty = true; },
       nullptr},
  };
  for (const Case& c : cases) {
    FormEntries entries = valid();
    c.edit(entries);
    EXPECT_EQ(text(entries.scheduleError()), text(c.expected)) << c.what;
  }
}

TEST(FormEntries, AddressingErrorWantsToThenSubject) {
  const struct {
    bool toEmpty, subjectEmpty;
    const char* expected;
  } cases[] = {
      {false, false, nullptr}, {true, false, kTo}, {false, true, kSubject}, {true, true, kTo}};
  // When both are empty the destination message is returned, so the destination is checked before
  // the subject.
  for (const auto& c : cases) {
    FormEntries entries;
    entries.nameEmpty = true;  // the schedule is not looked at
    entries.toEmpty = c.toEmpty;
    entries.subjectEmpty = c.subjectEmpty;
    EXPECT_EQ(text(entries.addressingError()), text(c.expected)) << c.toEmpty << c.subjectEmpty;
  }
}

}  // namespace
