#include "SmtpLineBreaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string TO_KANJI = "\x1b$B";
const std::string TO_ASCII = "\x1b(B";

std::vector<std::string> breakLine(const std::string& text) {
  std::vector<std::string> out;
  SmtpLineBreaker::breakLine(text.data(), text.size(), out);
  return out;
}

// Undoes what the breaker adds: dot-stuffing, CR LF, and the escape pair
// that closes and reopens the double-byte mode at a break.
std::string rejoin(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    std::string body = line.substr(0, line.size() - 2);
    if (!body.empty() && body[0] == '.') body.erase(0, 1);
    if (text.size() >= 3 && text.compare(text.size() - 3, 3, TO_ASCII) == 0 &&
        body.compare(0, 3, TO_KANJI) == 0) {
      text.erase(text.size() - 3);
      body.erase(0, 3);
    }
    text += body;
  }
  return text;
}

void expectWireLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    EXPECT_LE(line.size() - 2, SmtpLineBreaker::MAX_LINE);
    EXPECT_EQ(line.find('\n'), line.size() - 1);
  }
}

// Each broken piece must decode on its own: escapes whole, pairs whole,
// ASCII mode at its end.
void expectSelfContainedJis(const std::string& line) {
  bool kanji = false;
  size_t end = line.size() - 2;
  for (size_t i = 0; i < end;) {
    if (line.compare(i, 3, TO_KANJI) == 0) {
      kanji = true;
      i += 3;
    } else if (line.compare(i, 3, TO_ASCII) == 0) {
      kanji = false;
      i += 3;
    } else {
      ASSERT_NE(line[i], '\x1b') << "escape cut at " << i;
      i += kanji ? 2 : 1;
      ASSERT_LE(i, end) << "pair cut at the end of the line";
    }
  }
  EXPECT_FALSE(kanji) << "line ends in double-byte mode";
}

TEST(SmtpLineBreakerTest, ShortLinesAndDotStuffing) {
  const struct {
    std::string in;
    std::vector<std::string> out;
  } cases[] = {
      {"", {"\r\n"}},       {"hello", {"hello\r\n"}},
      {".", {"..\r\n"}},    {".hidden", {"..hidden\r\n"}},
      {"a.b", {"a.b\r\n"}}, {std::string(998, 'x'), {std::string(998, 'x') + "\r\n"}},
  };
  for (const auto& c : cases) EXPECT_EQ(breakLine(c.in), c.out) << c.in;
}

TEST(SmtpLineBreakerTest, LongAsciiLineLosesNothing) {
  std::string text(998 * 3 + 5, 'a');
  auto lines = breakLine(text);
  ASSERT_EQ(lines.size(), 4u);
  expectWireLines(lines);
  EXPECT_EQ(rejoin(lines), text);
}

// A stuffed dot counts toward the limit, also on a piece that starts with a
// dot only because a break fell there.
TEST(SmtpLineBreakerTest, StuffedDotCountsTowardTheLimit) {
  const std::string texts[] = {"." + std::string(997, 'x'),
                               std::string(998, 'x') + "." + std::string(998, 'y')};
  for (const std::string& text : texts) {
    auto lines = breakLine(text);
    expectWireLines(lines);
    EXPECT_EQ(rejoin(lines), text);
  }
}

TEST(SmtpLineBreakerTest, LongJisLineBreaksBetweenCharactersAtEveryOffset) {
  // Shifting the text by one ASCII byte at a time moves every break point
  // across escapes and pairs.
  std::string kanjiRun;
  for (int i = 0; i < 700; ++i) kanjiRun += "\x24\x22";
  for (int shift = 0; shift < 12; ++shift) {
    std::string text = std::string(shift, 'a') + TO_KANJI + kanjiRun + TO_ASCII + "b" + TO_KANJI +
                       kanjiRun + TO_ASCII + std::string(shift, '.');
    auto lines = breakLine(text);
    expectWireLines(lines);
    for (const std::string& line : lines) expectSelfContainedJis(line);
    EXPECT_EQ(rejoin(lines), text) << "shift " << shift;
  }
}

}  // namespace
