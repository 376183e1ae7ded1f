#include "QorShiftJis.h"

#include <gtest/gtest.h>

#include <string>

#include "ControlTestHost.h"

namespace {

class QorShiftJisCodePageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testhost::systemCodePageAsAsked()); }
};

TEST_F(QorShiftJisCodePageTest, ShiftJisReadsAsCodePage932WhateverTheSystemUses) {
  struct Case {
    const char* shiftJis;
    std::wstring wide;
  };
  const Case cases[] = {
      {"Zendrik", L"Zendrik"},
      {"送信予定", L"送信予定"},
      {"ｿｳｼﾝ", L"ｿｳｼﾝ"},  // half-width kana: single bytes that 1252 reads as accents
      {"表示\n次回 10:00", L"表示\n次回 10:00"},  // 表's trail byte is a backslash
      {"〓", L"〓"},
      {"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shiftJis);
    EXPECT_EQ(c.wide, QorShiftJis::toWide(c.shiftJis));
    EXPECT_EQ(c.shiftJis, QorShiftJis::fromWide(c.wide));
  }
  EXPECT_EQ(L"", QorShiftJis::toWide(nullptr));
}

// Regression: WideCharToMultiByte alone gives "?" (or a look-alike) for a
// character Shift_JIS lacks, one per UTF-16 unit, and a "?" of the text
// itself could not be told from it.
TEST_F(QorShiftJisCodePageTest, CharactersShiftJisLacksBecomeOneGetaEach) {
  struct Case {
    std::wstring wide;
    std::string shiftJis;
  };
  const Case cases[] = {
      {L"𠮷野家", "〓野家"}, {L"a😀b", "a〓b"},  {L"𠮷𠮷", "〓〓"},
      {L"?・𠮷?", "?・〓?"}, {L"\xD842", "〓"},  // a lone surrogate
      {L"x\xDFB7y", "x〓y"}, {L"é", "〓"},       // not the best-fit "e"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shiftJis);
    EXPECT_EQ(c.shiftJis, QorShiftJis::fromWide(c.wide));
  }
  EXPECT_EQ("", QorShiftJis::fromWide(nullptr, 3));
}

}  // namespace
