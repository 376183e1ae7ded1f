/*
 * Checks that text goes from UTF-8 to Shift_JIS and back unchanged, and that toShiftJis reports,
 * through its flag, whether every character survived. Characters outside code page 932 and
 * malformed UTF-8 both clear that flag.
 */
#include "platform/Utf8.h"

#include <gtest/gtest.h>

// Shift_JIS literals come from the compiler (code page 932); UTF-8 is
// written out byte by byte.
TEST(Utf8, ToShiftJisAndBack) {
  const struct {
    const char* what;
    std::string utf8;
    std::string sjis;
    bool lossless;
  } cases[] = {
      {"empty", "", "", true},
      {"ASCII", "C:\\reports\\a b.pdf", "C:\\reports\\a b.pdf", true},
      {"kanji", "\xE5\xA0\xB1\xE5\x91\x8A.xlsx", "報告.xlsx", true},
      {"a trail byte 0x5C (ソ)", "\xE3\x82\xBD", "ソ", true},
      {"half-width katakana", "\xEF\xBD\xB1", "ｱ", true},
      {"NEC special ①", "\xE2\x91\xA0", "①", true},
      {"outside code page 932 (U+20BB7)", "\xF0\xA0\xAE\xB7.txt", "〓.txt", false},
      {"emoji",
       "a\xF0\x9F\x98\x80"
       "b",
       "a〓b", false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected flag, so a toShiftJis that never set the flag would
    // fail.
    bool lossless = !c.lossless;
    EXPECT_EQ(Utf8::toShiftJis(c.utf8, &lossless), c.sjis) << c.what;
    EXPECT_EQ(lossless, c.lossless) << c.what;
    // Only lossless text is converted back: replaced characters cannot return.
    if (c.lossless) {
      EXPECT_EQ(Utf8::fromShiftJis(c.sjis), c.utf8) << c.what;
    }
  }
}

TEST(Utf8, MalformedUtf8IsNotLossless) {
  bool lossless = true;
  const std::string out = Utf8::toShiftJis(
      "a\xFF"
      "b",
      &lossless);
  EXPECT_FALSE(lossless);
  // Only the ASCII around the bad byte is checked, not what stands in its place.
  EXPECT_EQ(out.front(), 'a');
  EXPECT_EQ(out.back(), 'b');
}
