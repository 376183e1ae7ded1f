/*
 * Tests MailStamp's header values. formatDate turns a broken-down local time and a UTC offset in
 * minutes into the mail Date form. date() gives that form for now, and messageId builds a
 * bracketed identifier on the sender's domain.
 */
#include "MailStamp.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace {

// Takes the calendar month and the full year and stores them as std::tm expects. The weekday is
// given by the caller, not computed here.
std::tm brokenDown(int year, int month, int day, int hour, int minute, int second, int weekday) {
  std::tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_wday = weekday;
  return t;
}

TEST(MailStampTest, DateInTheMailForm) {
  const struct {
    std::tm local;
    // Minutes east of UTC: 540 prints as +0900, -210 as -0330, and 345 as +0545.
    int offset;
    const char* text;
  } cases[] = {
      {brokenDown(2026, 12, 12, 21, 36, 0, 6), 540, "Sat, 12 Dec 2026 21:36:00 +0900"},
      {brokenDown(2027, 1, 3, 7, 5, 9, 0), 0, "Sun, 3 Jan 2027 07:05:09 +0000"},
      {brokenDown(2026, 7, 31, 23, 59, 59, 5), -210, "Fri, 31 Jul 2026 23:59:59 -0330"},
      {brokenDown(2026, 2, 9, 0, 0, 0, 1), 345, "Mon, 9 Feb 2026 00:00:00 +0545"},
  };
  for (const auto& c : cases) EXPECT_EQ(MailStamp::formatDate(c.local, c.offset), c.text);
}

TEST(MailStampTest, DateNowHasTheForm) {
  // The day of the month has no leading zero, hours have two digits, and seconds up to 60 match.
  EXPECT_TRUE(std::regex_match(
      MailStamp::date(), std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [1-9][0-9]? "
                                    "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) 20[0-9]{2} "
                                    "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [+-][01][0-9][0-5][0-9]")))
      << MailStamp::date();
}

TEST(MailStampTest, MessageIdsAreUniqueWithTheSendersDomain) {
  const std::regex form("<[0-9a-f.]+@example\\.co\\.jp>");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string id = MailStamp::messageId("taro@example.co.jp");
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
  const std::regex noDomain("<[0-9a-f.]+@localhost>");
  // An address with no domain, or with nothing after the at sign, falls back to localhost.
  EXPECT_TRUE(std::regex_match(MailStamp::messageId("postmaster"), noDomain));
  EXPECT_TRUE(std::regex_match(MailStamp::messageId("postmaster@"), noDomain));
}

}  // namespace
