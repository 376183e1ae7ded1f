#include "Base64Lines.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace {

std::string linesOf(const std::string& bytes) {
  std::string out = "kept";
  Base64Lines::append(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out);
  EXPECT_EQ(out.compare(0, 4, "kept"), 0);
  return out.substr(4);
}

// Python's base64 module as the reference: the lines joined are its
// encoding, each line but the last holds 76 characters, and the size is
// known beforehand.
TEST(Base64LinesTest, MatchesPythonBase64InLinesOf76) {
  std::string reference;
  ASSERT_TRUE(testfiles::readFile(
      testfiles::fromEnvironment("ZENDRIK_BUILD", "/net-reference/base64.txt"), reference));
  std::istringstream cases(reference);
  std::string dataHex, text;
  int count = 0;
  while (cases >> dataHex >> text) {
    const std::string data = testfiles::fromHex(dataHex);
    if (text == "-") text.clear();
    const std::string lines = linesOf(data);
    EXPECT_EQ(lines.size(), Base64Lines::encodedSize(data.size())) << dataHex;
    std::string joined;
    size_t from = 0;
    while (from < lines.size()) {
      const size_t crlf = lines.find("\r\n", from);
      ASSERT_NE(crlf, std::string::npos) << dataHex;
      if (crlf + 2 < lines.size()) {
        EXPECT_EQ(crlf - from, 76u) << dataHex;
      }
      EXPECT_LE(crlf - from, 76u) << dataHex;
      joined.append(lines, from, crlf - from);
      from = crlf + 2;
    }
    ASSERT_EQ(joined, text) << dataHex;
    ++count;
  }
  EXPECT_GT(count, 90);
}

// A file read in whole lines and a last piece of any length gives what it
// gives read at once.
TEST(Base64LinesTest, PiecesOfWholeLinesJoinUp) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7 + i / 256);
  for (size_t piece : {57u, 114u, 570u}) {
    std::string lines;
    for (size_t at = 0; at < data.size(); at += piece) {
      const size_t length = std::min(piece, data.size() - at);
      Base64Lines::append(reinterpret_cast<const unsigned char*>(data.data()) + at, length, lines);
    }
    EXPECT_EQ(lines, linesOf(data)) << piece;
  }
}

TEST(Base64LinesTest, SizeOfLargeFiles) {
  const struct {
    uint64_t bytes;
    uint64_t size;
  } cases[] = {
      {0, 0},
      {1, 6},
      {57, 78},
      {58, 78 + 6},
      {50ull * 1024 * 1024, 71744676},
      {5000000000ull, 6666666668ull + 2 * 87719299ull},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64Lines::encodedSize(c.bytes), c.size) << c.bytes;
}

}  // namespace
