/*
 * Tests the text that reports failed sends: the one-line form of a failure entry, the balloon text
 * that lists failures within a byte limit and ends with a count of the rest, and the tip text that
 * puts an unseen-failure count in place of the next-send line. Entries come from a helper with
 * fixed year and other fields. The balloon checks compare the output against the line form of each
 * entry and split it on newlines.
 */
#include "delivery/SendFailureNotice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "delivery/SendFailureList.h"
#include "platform/ShiftJis.h"

namespace {

// Only the month, day, hour and minute vary; the year and the remaining fields are fixed, and none
// of the fixed ones appear in any expected line.
SendFailureList::Entry entry(const char* name, int month, int day, int hour, int minute,
                             const char* reason) {
  SendFailureList::Entry e;
  e.name = name;
  e.due =
      LocalTime{2005, uint16_t(month), 3, uint16_t(day), uint16_t(hour), uint16_t(minute), 0, 0};
  e.reason = reason;
  return e;
}

const char kRecipient[] = "送信先のメールアドレスが正しくありません";
const char kNoHost[] = "ホストに接続できませんでした";

// substr with npos - pos runs to the end of the text, so the last piece is kept; an empty text
// gives one empty line and a trailing newline gives a final empty one.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  for (;;) {
    const size_t end = text.find('\n', pos);
    lines.push_back(text.substr(pos, end - pos));
    if (end == std::string::npos) return lines;
    pos = end + 1;
  }
}

// The form is "name MM/DD hh:mm: reason", zero-padded; an empty name still leaves the leading
// space, and an empty reason drops the ": " with it.
TEST(SendFailureNotice, LineNamesTheSettingTheMinuteAndTheReason) {
  struct Case {
    SendFailureList::Entry entry;
    const char* expected;
  };
  const Case cases[] = {
      {entry("朝の連絡", 6, 1, 9, 30, kRecipient),
       "朝の連絡 06/01 09:30: 送信先のメールアドレスが正しくありません"},
      {entry("weekly", 12, 31, 0, 5, kNoHost), "weekly 12/31 00:05: ホストに接続できませんでした"},
      {entry("", 1, 2, 23, 59, kNoHost), " 01/02 23:59: ホストに接続できませんでした"},
      {entry("no reason", 1, 2, 3, 4, ""), "no reason 01/02 03:04"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, SendFailureNotice::line(c.entry));
}

TEST(SendFailureNotice, NoFailureNoText) {
  SendFailureList none;
  EXPECT_EQ("", SendFailureNotice::balloonText(none));
}

// Lines are joined by '\n' with no trailing newline, and no count line is added when everything
// fits.
TEST(SendFailureNotice, FewFailuresAreListedWhole) {
  SendFailureList failures;
  failures.add(entry("朝の連絡", 6, 1, 9, 30, kRecipient));
  failures.add(entry("週報", 6, 1, 9, 45, kNoHost));
  EXPECT_EQ(
      "朝の連絡 06/01 09:30: 送信先のメールアドレスが正しくありません\n"
      "週報 06/01 09:45: ホストに接続できませんでした",
      SendFailureNotice::balloonText(failures));
}

// Twenty failures do not fit: whole lines as long as the rest's count still
// fits behind them, then that count.
TEST(SendFailureNotice, ManyFailuresEndWithTheCountOfTheRest) {
  // For each total, every shown line must match its entry in order, and the last line must count
  // exactly the ones not shown.
  for (int total : {20, 40, 1000}) {
    SCOPED_TRACE(total);
    SendFailureList failures;
    std::vector<std::string> all;
    for (int i = 0; i < total; ++i) {
      const std::string name = "設定" + std::to_string(i + 1);
      failures.add(entry(name.c_str(), 6, 1 + i % 28, 9, i % 60, kRecipient));
      all.push_back(SendFailureNotice::line(failures.entries().back()));
    }
    const std::string text = SendFailureNotice::balloonText(failures);
    EXPECT_LE(text.size(), SendFailureNotice::BalloonLimit);

    const std::vector<std::string> lines = splitLines(text);
    ASSERT_GE(lines.size(), 2u);
    // The last line is the count, so it is not one of the shown entries.
    const size_t shown = lines.size() - 1;
    for (size_t k = 0; k < shown; ++k) EXPECT_EQ(all[k], lines[k]);
    EXPECT_EQ("ほか " + std::to_string(total - int(shown)) + " 件", lines.back());

    // One more line with the smaller count would not have fitted.
    std::string more;
    // Rebuilds the text with one more whole line and a count one smaller; it must exceed the
    // limit. For example, with 5 of 20 shown, six lines plus "ほか 14 件" must be too long.
    for (size_t k = 0; k <= shown; ++k) more += all[k] + '\n';
    more += "ほか " + std::to_string(total - int(shown) - 1) + " 件";
    EXPECT_GT(more.size(), SendFailureNotice::BalloonLimit);
  }
}

TEST(SendFailureNotice, TheRestCountsEveryFailureNotOnlyTheKeptOnes) {
  SendFailureList failures;
  for (int i = 0; i < 100; ++i) failures.add(entry("x", 6, 1, 9, 0, kRecipient));
  // The list keeps only KeptEntries of the 100, yet the count line below still subtracts from 100,
  // so dropped entries are counted too.
  ASSERT_EQ(SendFailureList::KeptEntries, failures.entries().size());
  const std::vector<std::string> lines = splitLines(SendFailureNotice::balloonText(failures));
  EXPECT_EQ("ほか " + std::to_string(100 - int(lines.size() - 1)) + " 件", lines.back());
}

// A field too small for one whole line still names what failed, cut at a
// whole character.
TEST(SendFailureNotice, ALineTooLongForTheFieldIsCutAtAWholeCharacter) {
  SendFailureList failures;
  failures.add(entry("朝の連絡", 6, 1, 9, 30, kRecipient));
  struct Case {
    size_t limit;
    int total;
    std::string expected;
  };
  const std::string firstLine = SendFailureNotice::line(failures.entries()[0]);
  // The limits 23 and 24 fall just past the 22-byte prefix: 23 leaves one byte, too few for a
  // two-byte character, so only the prefix comes back; 24 holds exactly "送".
  const Case cases[] = {
      // "朝の連絡 06/01 09:30: " is 22 bytes; the reason's characters are two each.
      {23, 1, "朝の連絡 06/01 09:30: "},
      {24, 1, "朝の連絡 06/01 09:30: 送"},
      {firstLine.size(), 1, firstLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const std::string text = SendFailureNotice::balloonText(failures, c.limit);
    EXPECT_EQ(c.expected, text);
    // The boundary of the whole text equals its length, so no lead byte is left without its trail
    // byte.
    EXPECT_EQ(text.size(), shiftJisBoundary(text.c_str(), text.size()));
  }
  failures.add(entry("週報", 6, 1, 9, 45, kNoHost));
  // 24 bytes of line, 1 for '\n' and 9 for "ほか 1 件" make 34, which fits in 35; a second reason
  // character would make 36.
  EXPECT_EQ("朝の連絡 06/01 09:30: 送\nほか 1 件", SendFailureNotice::balloonText(failures, 35));
}

// With no unseen failures the next-send text passes through unchanged; with a count, a one-line
// text gets the count as a new line, and a second line is replaced by it.
TEST(SendFailureNotice, TipShowsTheCountInPlaceOfTheNextSend) {
  struct Case {
    const char* nextSend;
    int unseen;
    const char* expected;
  };
  const Case cases[] = {
      {"Zendrik", 0, "Zendrik"},
      {"Zendrik", 2, "Zendrik\n送信失敗 2 件"},
      {"Zendrik\n次回 12/13 09:30 朝の連絡", 0, "Zendrik\n次回 12/13 09:30 朝の連絡"},
      {"Zendrik\n次回 12/13 09:30 朝の連絡", 21, "Zendrik\n送信失敗 21 件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, SendFailureNotice::tipText(c.nextSend, c.unseen));
  }
  // Whatever comes in, the tip fits its field and ends on a whole character.
  const std::string longTip = std::string(60, 'z') + "漢字";
  const std::string cut = SendFailureNotice::tipText(longTip, 0);
  // Sixty single bytes plus two two-byte characters make 64; the result keeps 62, dropping the
  // last character whole instead of splitting it.
  EXPECT_EQ(std::string(60, 'z') + "漢", cut);
}

}  // namespace
