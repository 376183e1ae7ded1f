#include "SmtpReplyReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Hands out pre-cut chunks, one per receive, then reports the peer gone.
class ChunkSource : public SmtpByteSource {
 public:
  explicit ChunkSource(std::vector<std::string> chunks) : chunks(std::move(chunks)) {}

  int receive(unsigned char* buffer, int size) override {
    ++receives;
    if (next >= chunks.size()) return 0;
    std::string& chunk = chunks[next];
    int count = std::min(size, static_cast<int>(chunk.size()));
    std::memcpy(buffer, chunk.data(), count);
    chunk.erase(0, count);
    if (chunk.empty()) ++next;
    return count;
  }

  std::vector<std::string> chunks;
  size_t next = 0;
  int receives = 0;
};

int readReply(std::vector<std::string> chunks) {
  ChunkSource source(std::move(chunks));
  SmtpReplyReader reader(source);
  return reader.read();
}

const std::string EHLO_REPLY =
    "250-mail.example.net Hello\r\n"
    "250-PIPELINING\r\n"
    "250-8BITMIME\r\n"
    "250 SIZE 10240000\r\n";

TEST(SmtpReplyReaderTest, Replies) {
  const struct {
    const char* name;
    std::vector<std::string> chunks;
    int code;
  } cases[] = {
      {"single line", {"220 ready\r\n"}, 220},
      {"multi-line", {EHLO_REPLY}, 250},
      {"multi-line, one line per receive", {"250-a\r\n", "250-b\r\n", "250 c\r\n"}, 250},
      {"later line with another code", {"250-a\r\n251 b\r\n"}, 0},
      {"later line split off with another code", {"250-a\r\n", "251 b\r\n"}, 0},
      {"bare LF line ends", {"250-a\n250 b\n"}, 250},
      {"bare LF right behind the code", {"354\n"}, 354},
      {"nothing", {}, 0},
      {"peer closes inside the first line", {"250 o"}, 0},
      {"peer closes inside a continuation", {"250-a\r\n25"}, 0},
      {"peer closes after a continuation line", {"250-a\r\n"}, 0},
      {"code below 100 returned as is", {"99 odd\r\n"}, 99},
      {"code above 999 returned as is", {"2500 odd\r\n"}, 2500},
      {"no digits", {"hello\r\n"}, 0},
      {"leading white space and sign", {" +250 ok\r\n"}, 250},
      {"very long number does not overflow", {"99999999999999999999 x\r\n"}, 999999},
      {"long line over several receives",
       {"250-" + std::string(5000, 'x'), std::string(3000, 'y') + "\r\n250 end\r\n"},
       250},
  };
  for (const auto& c : cases) EXPECT_EQ(readReply(c.chunks), c.code) << c.name;
}

// A receive can end anywhere, also inside the code of the first line or of a
// continuation line: every cut into two and three pieces gives the full code.
TEST(SmtpReplyReaderTest, ReplySplitAtEveryPosition) {
  const std::string replies[] = {EHLO_REPLY, "250 OK message accepted\r\n", "354 go on\r\n"};
  for (const std::string& reply : replies) {
    int expected = std::stoi(reply.substr(0, 3));
    for (size_t i = 1; i < reply.size(); ++i) {
      EXPECT_EQ(readReply({reply.substr(0, i), reply.substr(i)}), expected)
          << "cut at " << i << " of " << reply;
      for (size_t j = i + 1; j < reply.size(); ++j) {
        ASSERT_EQ(readReply({reply.substr(0, i), reply.substr(i, j - i), reply.substr(j)}),
                  expected)
            << "cut at " << i << " and " << j << " of " << reply;
      }
    }
  }
}

// The end of DATA arriving as "2" then "50 ..." is a delivered mail.
TEST(SmtpReplyReaderTest, FirstReceiveWithOnlyPartOfTheCode) {
  EXPECT_EQ(readReply({"2", "50 OK\r\n"}), 250);
  EXPECT_EQ(readReply({"25", "0 OK\r\n"}), 250);
  EXPECT_EQ(readReply({"2", "5", "0", "-", "a\r\n250 b\r\n"}), 250);
}

TEST(SmtpReplyReaderTest, ReadsNothingBeyondTheReply) {
  ChunkSource source({"250 ok\r\n", "221 bye\r\n"});
  SmtpReplyReader reader(source);
  EXPECT_EQ(reader.read(), 250);
  EXPECT_EQ(source.receives, 1);
  EXPECT_EQ(reader.read(), 221);
}

// A source that never ends: the same text again and again; counts what it gave.
class EndlessSource : public SmtpByteSource {
 public:
  explicit EndlessSource(std::string text) : text(std::move(text)) {}

  int receive(unsigned char* buffer, int size) override {
    for (int i = 0; i < size; ++i)
      buffer[i] = static_cast<unsigned char>(text[(given + i) % text.size()]);
    given += size;
    return size;
  }

  std::string text;
  long long given = 0;
};

std::string continuationLines(int count, const std::string& line = "250-x\r\n") {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

// A peer that never ends its reply is cut off by the line and byte limits,
// having handed over no more than the byte limit.
TEST(SmtpReplyReaderTest, RepliesPastTheLimitsFail) {
  const int maxLines = SmtpReplyReader::MAX_LINES;
  EXPECT_EQ(readReply({continuationLines(maxLines - 1) + "250 end\r\n"}), 250);
  EXPECT_EQ(readReply({continuationLines(maxLines) + "250 end\r\n"}), 0);

  const struct {
    const char* name;
    std::string text;
  } endless[] = {
      {"continuation lines", "220-hello\r\n"},
      {"one line without LF", "220 " + std::string(100000, 'x')},
      {"long continuation lines", "250-" + std::string(3000, 'y') + "\r\n"},
  };
  for (const auto& c : endless) {
    EndlessSource source(c.text);
    SmtpReplyReader reader(source);
    EXPECT_EQ(reader.read(), 0) << c.name;
    EXPECT_LE(source.given, SmtpReplyReader::MAX_BYTES) << c.name;
  }

  // A reply within the line limit but over the byte limit.
  const std::string longLine = "250-" + std::string(1000, 'z') + "\r\n";
  int lines = SmtpReplyReader::MAX_BYTES / static_cast<int>(longLine.size()) + 1;
  ASSERT_LT(lines, maxLines);
  EXPECT_EQ(readReply({continuationLines(lines, longLine) + "250 end\r\n"}), 0);
}

// The EHLO reply's lines are needed for its extensions: whole, also when a
// line is split over receives or longer than the buffer.
TEST(SmtpReplyReaderTest, ReadLinesKeepsEachLine) {
  const std::string longWord(5000, 'w');
  const struct {
    const char* name;
    std::vector<std::string> chunks;
    int code;
    std::vector<std::string> lines;
  } cases[] = {
      {"one receive",
       {EHLO_REPLY},
       250,
       {"250-mail.example.net Hello", "250-PIPELINING", "250-8BITMIME", "250 SIZE 10240000"}},
      {"split inside lines and codes",
       {"250-mail.exa", "mple.net\r\n25", "0-STARTTLS\r", "\n250 AUTH PLAIN\r\n"},
       250,
       {"250-mail.example.net", "250-STARTTLS", "250 AUTH PLAIN"}},
      {"bare LF", {"250-a\n250 b\n"}, 250, {"250-a", "250 b"}},
      {"a line longer than the buffer",
       {"250-" + longWord + "\r\n250 end\r\n"},
       250,
       {"250-" + longWord, "250 end"}},
  };
  for (const auto& c : cases) {
    ChunkSource source(c.chunks);
    SmtpReplyReader reader(source);
    std::vector<std::string> lines;
    EXPECT_EQ(reader.readLines(lines), c.code) << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

}  // namespace
