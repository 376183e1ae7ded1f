/*
 * Checks qorbase64_encode, qorbase64_decode and qorsmtp_base64_encode against fixed cases and a
 * reference file generated with Python's base64 module. Each helper sizes its buffer exactly as
 * brannet.h documents and fills it with 0xee first, so a missing terminator or a stray byte shows
 * up in the result.
 */
#include "brannet.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::string encode(const std::string& in) {
  std::vector<char> out(4 * ((in.size() + 2) / 3) + 1, '\xee');
  qorbase64_encode(in.c_str(), out.data());
  // The last byte of the documented size must hold the NUL, so the encoder fills its buffer
  // exactly to the end.
  EXPECT_EQ(out.back(), '\0');
  return out.data();
}

// The decoded bytes up to the documented buffer size, zeros included.
std::string decode(const std::string& in) {
  std::vector<char> out(3 * in.size() / 4 + 1, '\xee');
  qorbase64_decode(in.c_str(), out.data());
  // The whole buffer is returned, not just the part up to a NUL, so decoded zeros and untouched
  // 0xee bytes remain visible.
  return std::string(out.data(), out.size());
}

std::string wordOf(const std::string& in) {
  std::vector<char> out(4 * ((in.size() + 2) / 3) + 19, '\xee');
  qorsmtp_base64_encode(in.c_str(), out.data());
  EXPECT_EQ(out.back(), '\0');
  return out.data();
}

TEST(Base64Test, EncodesGroupsAndPadding) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"M", "TQ=="},
      {"Ma", "TWE="},
      {"Man", "TWFu"},
      {"\xff\xfe\x80", "//6A"},
      {"\xfb\xff", "+/8="},
  };
  for (const auto& c : cases) EXPECT_EQ(encode(c.in), c.out) << c.in;
}

TEST(Base64Test, DecodesToThreeBytesPerGroup) {
  const struct {
    const char* name;
    std::string in;
    std::string out;  // the whole buffer of 3 * n / 4 + 1 bytes
  } cases[] = {
      {"empty", "", std::string(1, '\0')},
      {"one byte", "TQ==", std::string("M\0\0\0", 4)},
      {"two bytes", "TWE=", std::string("Ma\0\0", 4)},
      {"full group", "TWFu", std::string("Man\0", 4)},
      {"outside alphabet counts as zero", "T\nFu", std::string("L\x01n\0", 4)},
      {"group cut after two", "TWFuTQ", std::string("ManM\0", 5)},
      {"group cut after three", "TWFuTWE", std::string("ManMa\0", 6)},
      {"group cut after one", "TWFuT", std::string("Man\0", 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.in), c.out) << c.name;
}

TEST(Base64Test, EncodedWordWrapsTheEncoding) {
  EXPECT_EQ(wordOf(""),
            "=?ISO-2022-JP?B?"
            "?=");
  EXPECT_EQ(wordOf("\x1b$B$\"\x1b(B"), "=?ISO-2022-JP?B?GyRCJCIbKEI=?=");
  std::string longText(3000, 'x');
  std::string word = wordOf(longText);
  // 3000 bytes are 1000 groups, which give 4000 characters, plus the 16-byte prefix and the 2-byte
  // suffix.
  EXPECT_EQ(word.size(), 16 + 4000 + 2u);
  EXPECT_EQ(word.find_first_of("\r\n "), std::string::npos);
}

// Python's base64 module as the independent encoder and decoder.
TEST(Base64Test, MatchesPythonBase64BothWays) {
  std::string reference;
  ASSERT_TRUE(testfiles::readFile(
      testfiles::fromEnvironment("ZENDRIK_BUILD", "/net-reference/base64.txt"), reference));
  std::istringstream lines(reference);
  std::string dataHex, text;
  int count = 0;
  while (lines >> dataHex >> text) {
    std::string data = testfiles::fromHex(dataHex);
    if (text == "-") text.clear();
    ASSERT_EQ(encode(data), text) << dataHex;
    std::string decoded = decode(text);
    ASSERT_EQ(decoded.substr(0, data.size()), data) << text;
    // Everything past the decoded data must be zero, so the padding decodes to nothing else.
    ASSERT_EQ(decoded.find_first_not_of('\0', data.size()), std::string::npos) << text;
    ++count;
  }
  EXPECT_GT(count, 90);
}

}  // namespace
