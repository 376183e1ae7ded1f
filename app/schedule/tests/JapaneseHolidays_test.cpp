/*
 * Checks the generated holiday list against a published data file for 2000 to 2027, checks later
 * years and single dates against hand-worked expectations, and checks that years outside the
 * supported range yield nothing. Each holiday is turned into a "year/month/day,name" text row, so
 * the comparisons are plain string comparisons. The data file is read in binary and compared byte
 * for byte, so `Holiday::name` must carry exactly the bytes the file uses.
 */
#include "schedule/JapaneseHolidays.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Months and days carry no leading zero, matching the rows in the data file. snprintf cuts off
// anything past 95 bytes, so a longer row would fail to match rather than overflow.
std::string line(int year, const JapaneseHolidays::Holiday& h) {
  char text[96];
  std::snprintf(text, sizeof text, "%d/%d/%d,%s", year, h.month, h.day, h.name);
  return text;
}

// Keeps the order `ofYear` returns, so the equality below also requires the holidays to come in
// the file's order.
std::vector<std::string> lines(int year) {
  std::vector<std::string> out;
  for (const JapaneseHolidays::Holiday& h : JapaneseHolidays::ofYear(year))
    out.push_back(line(year, h));
  return out;
}

// The rules give exactly the Cabinet Office's list (「国民の祝日について」,
// Shift_JIS as published), date and name, from 2000 to the last year it has.
TEST(JapaneseHolidays, AreTheOfficialListFrom2000To2027) {
  // The data directory comes from a build-time macro and is joined to the file name by literal
  // concatenation. Binary mode keeps the bytes untranslated, which is why the CR is stripped by
  // hand below.
  std::ifstream in(ZENDRIK_SCHEDULE_TEST_DATA "/syukujitsu-2000-2027.csv", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::string row;
  std::getline(in, row);  // the header
  // Sized 2028 so a year indexes its rows directly. Slots below 2000 stay unused.
  std::vector<std::vector<std::string>> official(2028);
  while (std::getline(in, row)) {
    if (!row.empty() && row.back() == '\r') row.pop_back();
    if (row.empty()) continue;
    // Takes the year from the first four characters. stoi throws if they are not digits.
    const int year = std::stoi(row.substr(0, 4));
    // A fatal assertion ends the test before an out-of-range year could index past the vector.
    ASSERT_GE(year, 2000);
    ASSERT_LE(year, 2027);
    official[static_cast<size_t>(year)].push_back(row);
  }
  for (int year = 2000; year <= 2027; ++year) {
    SCOPED_TRACE(year);
    // Without this check, a year missing from the file would pass if `ofYear` also returned
    // nothing for it.
    EXPECT_FALSE(official[static_cast<size_t>(year)].empty());
    EXPECT_EQ(lines(year), official[static_cast<size_t>(year)]);
  }
}

// Later years worked out by hand: the equinoxes, substitute holidays after
// a Sunday (also behind two holidays in a row) and a citizens' holiday.
TEST(JapaneseHolidays, LaterYearsByTheRules) {
  EXPECT_EQ(
      lines(2030),
      (std::vector<std::string>{
          "2030/1/1,元日", "2030/1/14,成人の日", "2030/2/11,建国記念の日", "2030/2/23,天皇誕生日",
          "2030/3/20,春分の日", "2030/4/29,昭和の日", "2030/5/3,憲法記念日", "2030/5/4,みどりの日",
          "2030/5/5,こどもの日", "2030/5/6,休日", "2030/7/15,海の日", "2030/8/11,山の日",
          "2030/8/12,休日", "2030/9/16,敬老の日", "2030/9/23,秋分の日", "2030/10/14,スポーツの日",
          "2030/11/3,文化の日", "2030/11/4,休日", "2030/11/23,勤労感謝の日"}));
  EXPECT_EQ(lines(2050), (std::vector<std::string>{
                             "2050/1/1,元日", "2050/1/10,成人の日", "2050/2/11,建国記念の日",
                             "2050/2/23,天皇誕生日", "2050/3/20,春分の日", "2050/3/21,休日",
                             "2050/4/29,昭和の日", "2050/5/3,憲法記念日", "2050/5/4,みどりの日",
                             "2050/5/5,こどもの日", "2050/7/18,海の日", "2050/8/11,山の日",
                             "2050/9/19,敬老の日", "2050/9/23,秋分の日", "2050/10/10,スポーツの日",
                             "2050/11/3,文化の日", "2050/11/23,勤労感謝の日"}));
  // Each entry names the holiday expected on that date. A null name means `nameOf` must return
  // null there, for example 2035/5/6 and the last day of 2099.
  const struct {
    int year, month, day;
    const char* name;  // null: no holiday
  } days[] = {
      {2032, 9, 20, "敬老の日"}, {2032, 9, 21, "休日"},          {2032, 9, 22, "秋分の日"},
      {2035, 2, 12, "休日"},     {2035, 4, 30, "休日"},          {2035, 9, 23, "秋分の日"},
      {2035, 9, 24, "休日"},     {2035, 5, 6, nullptr},          {2037, 9, 22, "休日"},
      {2099, 12, 31, nullptr},   {2099, 11, 23, "勤労感謝の日"},
  };
  for (const auto& d : days) {
    SCOPED_TRACE(testing::Message() << d.year << "/" << d.month << "/" << d.day);
    const char* name = JapaneseHolidays::nameOf(d.year, d.month, d.day);
    // Both null sides map to "-", so a missing or unexpected holiday shows up as a readable string
    // mismatch instead of a pointer comparison.
    EXPECT_EQ(name ? std::string(name) : std::string("-"), d.name ? d.name : "-");
  }
}

// Together with the 2099 entries above, this pins the supported range: 1999 and 2100 give an empty
// list, and `nameOf` gives null in 2100.
TEST(JapaneseHolidays, NoneOutsideTheYearsTheRulesHold) {
  EXPECT_TRUE(JapaneseHolidays::ofYear(1999).empty());
  EXPECT_TRUE(JapaneseHolidays::ofYear(2100).empty());
  EXPECT_EQ(JapaneseHolidays::nameOf(2100, 1, 1), nullptr);
}

}  // namespace
