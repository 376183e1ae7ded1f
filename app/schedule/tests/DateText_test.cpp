// The date in a mail's text: each format letter, offsets over month, year
// and leap days, business days over weekends and holidays, the eras' first
// days, groups that are no date, and braces found by character in
// Shift_JIS. The test's plain literals are Shift_JIS (-fexec-charset=CP932),
// its u8"" literals UTF-8, as the program's are.
#include "schedule/DateText.h"

#include <gtest/gtest.h>

#include <string>

#include "schedule/BusinessCalendar.h"
#include "settings/BusinessDays.h"
#include "settings/MailSetting.h"
#include "testing/TestLocalTime.h"

namespace {

// One expectation: `text` expanded at `when` must give exactly `expected`, compared byte for byte
// as std::string.
struct Case {
  LocalTime when;
  const char* text;
  const char* expected;
};

// Builds a new BusinessCalendar from `days` on each call. Tests that set no holiday rules of their
// own use the default BusinessDays.
std::string expand(const std::string& text, DateText::Encoding encoding, const LocalTime& when,
                   const BusinessDays& days = BusinessDays()) {
  return DateText::expand(text, encoding, when, BusinessCalendar(days));
}

// Runs every case in [begin, end) with one encoding and one set of business days. EXPECT_EQ only
// records a failure, so one bad case does not hide the rest.
void expectAll(const Case* begin, const Case* end, DateText::Encoding encoding,
               const BusinessDays& days = BusinessDays()) {
  for (const Case* c = begin; c != end; ++c) {
    // Names the failing case's text and date in the report, unpadded (e.g. 2026/12/14), so the row
    // can be found in a table of dozens.
    SCOPED_TRACE(std::string(c->text) + " at " + std::to_string(c->when.year) + "/" +
                 std::to_string(c->when.month) + "/" + std::to_string(c->when.day));
    EXPECT_EQ(expand(c->text, encoding, c->when, days), c->expected);
  }
}

// Takes the array by reference so N is deduced and no case count is kept by hand.
template <size_t N>
void expectAll(const Case (&cases)[N], DateText::Encoding encoding,
               const BusinessDays& days = BusinessDays()) {
  expectAll(cases, cases + N, encoding, days);
}

// Monday 14 December 2026 at 09:05. The one-digit hour and minute show whether the doubled letters
// pad. The two-digit month and day show that the single letters never cut digits: {m} gives 12,
// not 2.
const LocalTime kMonday = at(2026, 12, 14, 9, 5);

TEST(DateText, EachLetter) {
  // Thursday 5 March 2026 at 09:07: every field has one digit, so each single letter and its
  // doubled form differ, e.g. {m} gives 3 and {mm} gives 03.
  const LocalTime thursday = at(2026, 3, 5, 9, 7);
  // Three y's write the full year just as four do, and {yyyy} pads year 812 to 0812.
  const Case cases[] = {
      {thursday, "{yyyy}", "2026"},
      {thursday, "{yyy}", "2026"},
      {thursday, "{yy}", "26"},
      {thursday, "{y}", "26"},
      {at(2005, 1, 1, 0, 0), "{yy}", "05"},
      {at(812, 1, 1, 0, 0), "{yyyy}", "0812"},
      {thursday, "{m}", "3"},
      {thursday, "{mm}", "03"},
      {kMonday, "{m}", "12"},
      {kMonday, "{mm}", "12"},
      {thursday, "{d}", "5"},
      {thursday, "{dd}", "05"},
      {kMonday, "{d}", "14"},
      {thursday, "{aaa}", "木"},
      {thursday, "{aaaa}", "木曜日"},
      {at(2026, 12, 13, 0, 0), "{aaaa}", "日曜日"},
      {at(2026, 12, 14, 0, 0), "{aaa}", "月"},
      {at(2026, 12, 15, 0, 0), "{aaa}", "火"},
      {at(2026, 12, 16, 0, 0), "{aaa}", "水"},
      {at(2026, 12, 17, 0, 0), "{aaa}", "木"},
      {at(2026, 12, 18, 0, 0), "{aaa}", "金"},
      {at(2026, 12, 19, 0, 0), "{aaaa}", "土曜日"},
      {thursday, "{g}", "R"},
      {thursday, "{gg}", "令"},
      {thursday, "{ggg}", "令和"},
      {thursday, "{e}", "8"},
      {thursday, "{ee}", "08"},
      {thursday, "{h}", "9"},
      {thursday, "{hh}", "09"},
      {at(2026, 3, 5, 23, 7), "{h}", "23"},
      {at(2026, 3, 5, 0, 7), "{hh}", "00"},
      {thursday, "{n}", "7"},
      {thursday, "{nn}", "07"},
      {at(2026, 3, 5, 9, 45), "{n}", "45"},
  };
  expectAll(cases, DateText::ShiftJis);
}

// Letters are replaced wherever they stand in a group; other characters, including full-width ones
// and spaces, are copied as they are.
TEST(DateText, FormatsMixLettersWithOtherCharacters) {
  const Case cases[] = {
      {kMonday, "{yyyy年m月d日（aaa）}", "2026年12月14日（月）"},
      {kMonday, "{m/d}", "12/14"},
      {kMonday, "{hh:nn}", "09:05"},
      {kMonday, "{yyyymmdd}", "20261214"},
      {kMonday, "{yy.mm.dd h:nn}", "26.12.14 9:05"},
      {kMonday, "{ggge年m月d日aaaa}", "令和8年12月14日月曜日"},
      {kMonday, "{ 2026-m }", " 2026-12 "},
      {kMonday, "{yyyy}{yyyy}", "20262026"},
      {kMonday, "会議は{m月d日（aaa）}{h:nn}から、議事録は{yyyy/mm/dd}まで。",
       "会議は12月14日（月）9:05から、議事録は2026/12/14まで。"},
  };
  expectAll(cases, DateText::ShiftJis);
}

TEST(DateText, OffsetsMoveTheDate) {
  // A month or year offset that lands past a month's end takes that month's last day. For example,
  // 31 January +1月 gives 28 February in 2026 but 29 February in 2024. 2100 is not a leap year, so
  // it gives 28 there.
  const Case cases[] = {
      {kMonday, "{yyyy年m月,-1月}", "2026年11月"},
      {kMonday, "{yyyy/mm/dd,+0日}", "2026/12/14"},
      // Month and year ends.
      {at(2026, 12, 31, 0, 0), "{yyyy/mm/dd,+1日}", "2027/01/01"},
      {at(2027, 1, 1, 0, 0), "{yyyy/mm/dd,-1日}", "2026/12/31"},
      {at(2026, 4, 30, 0, 0), "{yyyy/mm/dd,+1日}", "2026/05/01"},
      {kMonday, "{yyyy/mm/dd,+100日}", "2027/03/24"},
      {at(2026, 12, 15, 0, 0), "{yyyy/mm/dd,+1月}", "2027/01/15"},
      {at(2026, 1, 15, 0, 0), "{yyyy/mm/dd,-1月}", "2025/12/15"},
      {kMonday, "{yyyy/mm/dd,+13月}", "2028/01/14"},
      {kMonday, "{yyyy/mm/dd,-24月}", "2024/12/14"},
      {kMonday, "{yyyy/mm/dd,+1年}", "2027/12/14"},
      {kMonday, "{yyyy,+999年}", "3025"},
      // Leap days, and days a month does not have.
      {at(2024, 2, 28, 0, 0), "{yyyy/mm/dd,+1日}", "2024/02/29"},
      {at(2023, 2, 28, 0, 0), "{yyyy/mm/dd,+1日}", "2023/03/01"},
      {at(2024, 3, 1, 0, 0), "{yyyy/mm/dd,-1日}", "2024/02/29"},
      {at(2024, 2, 29, 0, 0), "{yyyy/mm/dd,+1年}", "2025/02/28"},
      {at(2024, 2, 29, 0, 0), "{yyyy/mm/dd,-4年}", "2020/02/29"},
      {at(2026, 1, 31, 0, 0), "{yyyy/mm/dd,+1月}", "2026/02/28"},
      {at(2024, 1, 31, 0, 0), "{yyyy/mm/dd,+1月}", "2024/02/29"},
      {at(2026, 3, 31, 0, 0), "{yyyy/mm/dd,-1月}", "2026/02/28"},
      {at(2026, 5, 31, 0, 0), "{yyyy/mm/dd,+1月}", "2026/06/30"},
      {at(2100, 1, 29, 0, 0), "{yyyy/mm/dd,+1月}", "2100/02/28"},
      // Weeks; the weekday is the moved day's, the time stays.
      {at(2026, 12, 28, 0, 0), "{m/d（aaa）,+1週}", "1/4（月）"},
      {kMonday, "{m/d（aaa）,-2週}", "11/30（月）"},
      {kMonday, "{m/d（aaa）,+1日}", "12/15（火）"},
      {kMonday, "{m/d hh:nn,+3日}", "12/17 09:05"},
      // As an IME writes it: full-width signs, digits, comma and spaces.
      {kMonday, "{m/d,＋１日}", "12/15"},
      {kMonday, "{m/d,－１週}", "12/7"},
      {kMonday, "{m/d,+1０日}", "12/24"},
      {kMonday, "{m/d,+01日}", "12/15"},
      {kMonday, "{m/d，+1日}", "12/15"},
      {kMonday, "{m/d, +1日 }", "12/15"},
      {kMonday, "{m/d,　+1日　}", "12/15"},
      // No date outside the years 1 to 9999.
      {at(9999, 12, 31, 0, 0), "{yyyy/mm/dd,+1日}", "{yyyy/mm/dd,+1日}"},
      {at(9999, 12, 1, 0, 0), "{yyyy/mm,+1月}", "{yyyy/mm,+1月}"},
      {at(1, 1, 1, 0, 0), "{yyyy/mm/dd,-1日}", "{yyyy/mm/dd,-1日}"},
      {at(1, 12, 1, 0, 0), "{yyyy/mm,-1年}", "{yyyy/mm,-1年}"},
  };
  expectAll(cases, DateText::ShiftJis);
}

TEST(DateText, BusinessDaysSkipWeekendsAndHolidays) {
  // The default calendar sets no company days but still skips weekends and the holidays shown
  // here. For example, Friday 11 December +10営業日 counts two full weeks and lands on Friday 25
  // December.
  const Case cases[] = {
      {at(2026, 12, 11, 0, 0), "{m/d（aaa）,+1営業日}", "12/14（月）"},
      {kMonday, "{m/d（aaa）,-1営業日}", "12/11（金）"},
      {at(2026, 12, 11, 0, 0), "{m/d（aaa）,+10営業日}", "12/25（金）"},
      // 0営業日: the day itself, or the nearest business day that way.
      {kMonday, "{m/d（aaa）,+0営業日}", "12/14（月）"},
      {kMonday, "{m/d（aaa）,-0営業日}", "12/14（月）"},
      {at(2026, 12, 12, 0, 0), "{m/d（aaa）,+0営業日}", "12/14（月）"},
      {at(2026, 12, 12, 0, 0), "{m/d（aaa）,-0営業日}", "12/11（金）"},
      {at(2026, 12, 12, 0, 0), "{m/d（aaa）,+1営業日}", "12/14（月）"},
      {at(2026, 12, 13, 0, 0), "{m/d（aaa）,-1営業日}", "12/11（金）"},
      // 勤労感謝の日 on a Monday; Golden Week and the September holidays.
      {at(2026, 11, 20, 0, 0), "{m/d（aaa）,+1営業日}", "11/24（火）"},
      {at(2026, 4, 30, 0, 0), "{m/d（aaa）,+1営業日}", "5/1（金）"},
      {at(2026, 5, 1, 0, 0), "{m/d（aaa）,+1営業日}", "5/7（木）"},
      {at(2026, 5, 7, 0, 0), "{m/d（aaa）,-1営業日}", "5/1（金）"},
      {at(2026, 9, 18, 0, 0), "{m/d（aaa）,+1営業日}", "9/24（木）"},
      // 元日, then a weekend.
      {at(2026, 12, 31, 0, 0), "{yyyy/m/d,+1営業日}", "2027/1/4"},
      {at(2026, 12, 28, 0, 0), "{m/d,+1営業日}", "12/29"},
      {at(2027, 1, 4, 0, 0), "{yyyy/m/d,-1営業日}", "2026/12/31"},
  };
  expectAll(cases, DateText::ShiftJis);

  // With yearEnd set, 29 to 31 December close as well. 28 December +1営業日 then jumps to 4 January,
  // and -0 from the 30th falls back to the 28th.
  BusinessDays yearEnd;
  yearEnd.yearEnd = true;
  const Case yearEndCases[] = {
      {at(2026, 12, 31, 0, 0), "{yyyy/m/d,+1営業日}", "2027/1/4"},
      {at(2026, 12, 28, 0, 0), "{yyyy/m/d,+1営業日}", "2027/1/4"},
      {at(2027, 1, 4, 0, 0), "{yyyy/m/d,-1営業日}", "2026/12/28"},
      {at(2026, 12, 30, 0, 0), "{yyyy/m/d,-0営業日}", "2026/12/28"},
  };
  expectAll(yearEndCases, DateText::ShiftJis, yearEnd);

  // Without a business day the search gives up: the group stays as typed.
  BusinessDays closed;
  // One company holiday range covering years 1 to 9999 leaves no business day to find. A plain day
  // offset still works.
  closed.companyHolidays = {{10101, 99991231}};
  const Case closedCases[] = {
      {kMonday, "{m/d,+1営業日}", "{m/d,+1営業日}"},
      {kMonday, "{m/d,-0営業日}", "{m/d,-0営業日}"},
      {kMonday, "{m/d,+1日}", "12/15"},
  };
  expectAll(closedCases, DateText::ShiftJis, closed);
}

// The era switches on each era's first day, and {e} writes that first year as 元年 while {ee} pads
// it to 01. The padding is a minimum, not a width: {ee} in 2118 gives 100.
TEST(DateText, ErasChangeOnTheirFirstDay) {
  const Case cases[] = {
      {at(2019, 4, 30, 0, 0), "{ggge年}", "平成31年"},
      {at(2019, 5, 1, 0, 0), "{ggge年}", "令和元年"},
      {at(2019, 5, 1, 0, 0), "{gggee年}", "令和01年"},
      {at(2020, 1, 1, 0, 0), "{ggge年}", "令和2年"},
      {at(1989, 1, 7, 0, 0), "{ggge年}", "昭和64年"},
      {at(1989, 1, 8, 0, 0), "{ggge年}", "平成元年"},
      {at(1926, 12, 24, 0, 0), "{ggge年}", "大正15年"},
      {at(1926, 12, 25, 0, 0), "{ggge年}", "昭和元年"},
      {at(1912, 7, 29, 0, 0), "{ggge年}", "明治45年"},
      {at(1912, 7, 30, 0, 0), "{ggge年}", "大正元年"},
      {at(1873, 1, 1, 0, 0), "{ggge年}", "明治6年"},
      {at(1989, 1, 8, 0, 0), "{g}{gg}{ee}", "H平01"},
      {at(1950, 1, 1, 0, 0), "{g}{gg}", "S昭"},
      {at(1920, 1, 1, 0, 0), "{g}{gg}", "T大"},
      {at(1900, 1, 1, 0, 0), "{g}{gg}", "M明"},
      {at(2118, 1, 1, 0, 0), "{ee}", "100"},
      // The era of the moved day.
      {at(2019, 4, 30, 0, 0), "{ggge年m月d日,+1日}", "令和元年5月1日"},
      {at(2019, 5, 1, 0, 0), "{ggge年m月d日,-1日}", "平成31年4月30日"},
      // Before the Gregorian calendar there is no era to write.
      {at(1872, 12, 31, 0, 0), "{ggge年}", "{ggge年}"},
      {at(1872, 12, 31, 0, 0), "{yyyy年}", "1872年"},
  };
  expectAll(cases, DateText::ShiftJis);
}

// A group expands only when its whole content parses as one format with at most one well-formed
// offset. Any other ASCII letter, a letter run of a length no format has, or a broken offset
// leaves the braces and text untouched.
TEST(DateText, GroupsThatAreNoDateStayAsTyped) {
  // Outside groups, {{ and }} become single braces. {{{yyyy}}} reads as an escaped brace, a group,
  // then an escaped brace, giving {2026}. An unclosed group stays literal, and the next { opens a
  // new group, so {a{yyyy} gives {a2026.
  const Case cases[] = {
      // Other letters, or no format letter at all.
      {kMonday, "{team}", "{team}"},
      {kMonday, "{date}", "{date}"},
      {kMonday, "{YYYY}", "{YYYY}"},
      {kMonday, "{yyyy年m月dx}", "{yyyy年m月dx}"},
      {kMonday, "{ss}", "{ss}"},
      {kMonday, "{会議室}", "{会議室}"},
      {kMonday, "{}", "{}"},
      {kMonday, "{123}", "{123}"},
      {kMonday, "{ }", "{ }"},
      {kMonday, "{ｙｙｙｙ}", "{ｙｙｙｙ}"},
      // Runs no format has (Excel's English names among them).
      {kMonday, "{ddd}", "{ddd}"},
      {kMonday, "{mmmm}", "{mmmm}"},
      {kMonday, "{a}", "{a}"},
      {kMonday, "{aa}", "{aa}"},
      {kMonday, "{aaaaa}", "{aaaaa}"},
      {kMonday, "{yyyyy}", "{yyyyy}"},
      {kMonday, "{gggg}", "{gggg}"},
      {kMonday, "{eee}", "{eee}"},
      {kMonday, "{hhh}", "{hhh}"},
      {kMonday, "{nnn}", "{nnn}"},
      // Offsets that are none.
      {kMonday, "{m/d,1日}", "{m/d,1日}"},
      {kMonday, "{m/d,+日}", "{m/d,+日}"},
      {kMonday, "{m/d,+1}", "{m/d,+1}"},
      {kMonday, "{m/d,+ 1日}", "{m/d,+ 1日}"},
      {kMonday, "{m/d,+1時間}", "{m/d,+1時間}"},
      {kMonday, "{m/d,+1週間}", "{m/d,+1週間}"},
      {kMonday, "{m/d,+1日後}", "{m/d,+1日後}"},
      {kMonday, "{m/d,+1000日}", "{m/d,+1000日}"},
      {kMonday, "{m/d,}", "{m/d,}"},
      {kMonday, "{m/d,+1日,+1日}", "{m/d,+1日,+1日}"},
      {kMonday, "{,+1日}", "{,+1日}"},
      // Doubled braces, lone braces, unclosed groups.
      {kMonday, "{{", "{"},
      {kMonday, "}}", "}"},
      {kMonday, "{{yyyy}}", "{yyyy}"},
      {kMonday, "{{{yyyy}}}", "{2026}"},
      {kMonday, "{yyyy}}", "2026}"},
      {kMonday, "a}b", "a}b"},
      {kMonday, "}", "}"},
      {kMonday, "{", "{"},
      {kMonday, "{yyyy", "{yyyy"},
      {kMonday, "yyyy}", "yyyy}"},
      {kMonday, "{a{yyyy}", "{a2026"},
      {kMonday, "{yyyy{m}", "{yyyy12"},
      {kMonday, "", ""},
      {kMonday, "yyyy/m/d の会議", "yyyy/m/d の会議"},
  };
  expectAll(cases, DateText::ShiftJis);
}

// A time that is no date (a zeroed record) writes no date at all.
TEST(DateText, NoDateLeavesEveryGroupAsTyped) {
  // Every field of a zeroed LocalTime is zero, so no group can be written. Doubled braces still
  // collapse to one.
  const LocalTime zero{};
  EXPECT_EQ(expand("{m/d} {{ {aaa}", DateText::ShiftJis, zero), "{m/d} { {aaa}");
  // at() gives a valid date. Changing only the day to 30 makes 30 February, which must also be
  // refused, here on the UTF-8 path.
  LocalTime february30 = at(2026, 2, 28, 0, 0);
  february30.day = 30;
  EXPECT_EQ(expand("{m/d}", DateText::Utf8, february30), "{m/d}");
}

// ボ is 83 7B and マ 83 7D: their second bytes are no braces; ペ (83 79) and
// ノ (83 6D) hold no letters, nor 年 (94 4E).
TEST(DateText, ShiftJisTrailBytesAreNoBraces) {
  // These asserts check that the build really stores these literals with the bytes the comment
  // above names. Without that, the cases below would prove nothing.
  ASSERT_EQ(std::string("ボ"), "\x83\x7b");
  ASSERT_EQ(std::string("マ"), "\x83\x7d");
  ASSERT_EQ(std::string("＋"), "\x81\x7b");
  ASSERT_EQ(std::string("ペノ年"), "\x83\x79\x83\x6d\x94\x4e");
  // Braces are found character by character, so a lead byte takes the next byte as part of its
  // character. In \x83{m/d} the group never opens. In {m/d\x83} the closing brace is swallowed, so
  // the group is unclosed and stays as typed.
  const Case cases[] = {
      {kMonday, "ボ{m/d}マ", "ボ12/14マ"},
      {kMonday, "{m/dボ}", "12/14ボ"},
      {kMonday, "{マm/d}", "マ12/14"},
      {kMonday, "{ボ}", "{ボ}"},
      {kMonday, "{ボールペン}", "{ボールペン}"},
      {kMonday, "ボマ", "ボマ"},
      {kMonday, "マ}}", "マ}"},
      {kMonday, "ボ{{", "ボ{"},
      {kMonday, "{ペノ}", "{ペノ}"},
      {kMonday, "{yyyy年}", "2026年"},
      {kMonday, "{m/d,＋1日}", "12/15"},
      // A lead byte whose trail is the brace, and one cut off at the end.
      {kMonday, "\x83{m/d}", "\x83{m/d}"},
      {kMonday, "{m/d\x83}", "{m/d\x83}"},
      {kMonday, "{m/d}\x83", "12/14\x83"},
  };
  expectAll(cases, DateText::ShiftJis);
}

TEST(DateText, Utf8PathsGetUtf8Words) {
  // Confirms the two literal kinds differ in bytes, so these cases really test the UTF-8 words and
  // not the Shift_JIS ones.
  ASSERT_NE(std::string("月"), std::string(u8"月"));
  const Case cases[] = {
      {kMonday, u8"C:\\報告\\{yyyymm}.xlsx", u8"C:\\報告\\202612.xlsx"},
      {kMonday, u8"C:\\{ggge年}\\{aaaa}.txt", u8"C:\\令和8年\\月曜日.txt"},
      {at(2019, 5, 1, 0, 0), u8"{ggge年}", u8"令和元年"},
      {kMonday, u8"D:\\月次\\{yyyy年m月,-1月}\\集計.csv", u8"D:\\月次\\2026年11月\\集計.csv"},
      {at(2026, 12, 11, 0, 0), u8"{m月d日（aaa）,+1営業日}", u8"12月14日（月）"},
      {kMonday, u8"{m/d,＋１日}", u8"12/15"},
      {kMonday, u8"{m/d，－1週}", u8"12/7"},
      {kMonday, u8"ボ{m/d}マ", u8"ボ12/14マ"},
      {kMonday, u8"C:\\{会議室}\\a.txt", u8"C:\\{会議室}\\a.txt"},
      // No lead bytes in UTF-8: a byte 0x83 before a brace is no character.
      {kMonday, "\x83{m/d}",
       "\x83"
       "12/14"},
  };
  expectAll(cases, DateText::Utf8);
}

TEST(DateText, ContentOfExpandsSubjectBodyAndPaths) {
  MailSetting setting;
  // subject is a fixed char array. strcpy leaves a NUL in it, unlike the full field in the next
  // test.
  std::strcpy(setting.subject, "{m/d（aaa）}の報告");
  setting.body = std::string("{yyyy年m月d日（aaa）}\r\n{team} {{x}}\r\n");
  // The first attachment is a UTF-8 path: its {aaa} gives the UTF-8 weekday, while the subject and
  // body get Shift_JIS words. {team} stays in the body, and its {{x}} comes back as {x}.
  setting.attachments = {u8"C:\\報告\\{yyyymm}_{aaa}.xlsx", "C:\\plain.txt"};
  const MailContent content =
      DateText::contentOf(setting, kMonday, BusinessCalendar(BusinessDays()));
  EXPECT_EQ(content.subject, "12/14（月）の報告");
  EXPECT_EQ(content.body, "2026年12月14日（月）\r\n{team} {x}\r\n");
  EXPECT_EQ(content.attachments,
            (std::vector<std::string>{u8"C:\\報告\\202612_月.xlsx", "C:\\plain.txt"}));
}

// A subject filling its field has no NUL; the text ends with the field.
TEST(DateText, ContentOfReadsAFullSubjectToItsEnd) {
  MailSetting setting;
  // The five bytes of {m/d} plus SubjectSize - 5 x's fill the field exactly, leaving no room for a
  // NUL.
  const std::string subject = "{m/d}" + std::string(MailSetting::SubjectSize - 5, 'x');
  std::memcpy(setting.subject, subject.data(), MailSetting::SubjectSize);
  const MailContent content =
      DateText::contentOf(setting, kMonday, BusinessCalendar(BusinessDays()));
  // Five bytes of format become five bytes of date (12/14), so the expected text is again exactly
  // SubjectSize bytes, with nothing added after the field.
  EXPECT_EQ(content.subject, "12/14" + std::string(MailSetting::SubjectSize - 5, 'x'));
}

// A setting that uses no braces sends exactly what it did before.
TEST(DateText, ContentOfATextWithoutBracesIsTheSetting) {
  MailSetting setting;
  std::strcpy(setting.subject, "週報 yyyy/m/d");
  // A stray lead byte, other unusual bytes and words that look like format letters outside braces
  // must all pass through untouched. The same holds for the two raw bytes of the second
  // attachment.
  setting.body = std::string("ボールペン\x83\r\n\xfa\x40 aaa 100%\r\n");
  setting.attachments = {u8"C:\\報告\\週報.xlsx", "\xe3\x83"};
  const MailContent content =
      DateText::contentOf(setting, kMonday, BusinessCalendar(BusinessDays()));
  EXPECT_EQ(content.subject, "週報 yyyy/m/d");
  // Compared with the whole body, so even the trailing CR LF must come back unchanged.
  EXPECT_EQ(content.body, *setting.body);
  EXPECT_EQ(content.attachments, setting.attachments);
}

}  // namespace
