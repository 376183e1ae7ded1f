/*
 * Tests the Shift_JIS to ISO-2022-JP converter qornkf_sjis2jis and its reverse qornkf_jis2sjis
 * through two small wrappers. Hand-written cases fix escapes, line ends and faulty input.
 * Reference tables, checked both ways, cover every JIS X 0208 character and every IBM extension
 * code. A sweep over all byte pairs compares the converter with the previous one and allows only
 * geta marks that became real codes. A last test checks the buffer sizes the wrappers allocate.
 */
#include "brannet.h"

#include "PreviousJisConverter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The escape into two-byte mode, the escape back to ASCII, and the two bytes of the geta mark.
const std::string TO_KANJI = "\x1b$B";
const std::string TO_ASCII = "\x1b(B";
const std::string GETA = "\x22\x2e";

std::string toJis(const std::string& sjis) {
  // Four output bytes per input byte plus the terminator. The 0xee fill means an output the
  // converter leaves unterminated shows as stray bytes instead of ending early by luck.
  std::vector<unsigned char> out(4 * sjis.size() + 1, 0xee);
  qornkf_sjis2jis(reinterpret_cast<const unsigned char*>(sjis.c_str()), out.data());
  return reinterpret_cast<const char*>(out.data());
}

std::string toSjis(const std::string& jis) {
  // Two bytes per input byte plus the terminator, because a lone LF of one byte becomes CR LF.
  std::vector<unsigned char> out(2 * jis.size() + 1, 0xee);
  qornkf_jis2sjis(reinterpret_cast<const unsigned char*>(jis.c_str()), out.data());
  return reinterpret_cast<const char*>(out.data());
}

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(JisConverterTest, ShiftJisToJis) {
  const Case cases[] = {
      {"empty", "", ""},
      {"ascii", "Hello, world", "Hello, world"},
      {"one kana", "\x82\xa0", TO_KANJI + "\x24\x22" + TO_ASCII},
      {"run shares one pair", "\x82\xa0\x82\xa2", TO_KANJI + "\x24\x22\x24\x24" + TO_ASCII},
      {"ascii between makes two pairs", "\x82\xa0x\x82\xa2",
       TO_KANJI + "\x24\x22" + TO_ASCII + "x" + TO_KANJI + "\x24\x24" + TO_ASCII},
      {"crlf becomes lf", "a\r\nb\r\n", "a\nb\n"},
      {"crlf behind kanji", "\x82\xa0\r\nb", TO_KANJI + "\x24\x22" + TO_ASCII + "\nb"},
      {"half-width katakana pass", "\xb1\xb2\xdf", "\xb1\xb2\xdf"},
      {"other high single bytes pass", "\x80\xa0\xfd\xfe\xff", "\x80\xa0\xfd\xfe\xff"},
      {"user-defined area is geta", "\xf0\x40", TO_KANJI + "\x22\x2e" + TO_ASCII},
      {"IBM extension goes as its equivalent", "\xfa\x40", TO_KANJI + "\x7c\x71" + TO_ASCII},
      {"IBM lead with bad trail byte is geta", "\xfa\x7f", TO_KANJI + "\x22\x2e" + TO_ASCII},
      {"beyond the IBM extension block is geta", "\xfc\x4c\xfc\xfc",
       TO_KANJI + "\x22\x2e\x22\x2e" + TO_ASCII},
      {"bad trail byte is geta", "\x82\x20z", TO_KANJI + "\x22\x2e" + TO_ASCII + "z"},
      // Faults of the raw input must neither step over the terminator
      // nor lose the line end.
      {"lead byte before terminator dropped", "ab\x82", "ab"},
      {"lead byte cut after kanji", "\x82\xa0\x82", TO_KANJI + "\x24\x22" + TO_ASCII},
      {"lone cr before terminator", "a\r", "a\n"},
      {"lone cr keeps next byte", "a\rb", "a\nb"},
  };
  for (const Case& c : cases) EXPECT_EQ(toJis(c.input), c.expected) << c.name;
}

TEST(JisConverterTest, JisToShiftJis) {
  const Case cases[] = {
      {"empty", "", ""},
      {"one kana", TO_KANJI + "\x24\x22" + TO_ASCII, "\x82\xa0"},
      {"lone lf becomes crlf", "a\nb\n", "a\r\nb\r\n"},
      {"lf first byte", "\nx", "\r\nx"},
      {"crlf stays", "a\r\nb", "a\r\nb"},
      {"unknown escapes copied", "\x1b(Jab\x1b$@cd", "\x1b(Jab\x1b$@cd"},
      {"ascii mode leaves jis bytes", "\x24\x22", "\x24\x22"},
      {"pair cut by terminator", TO_KANJI + "\x24", "\x81\xac"},
      {"bad cell keeps line end", TO_KANJI + "\x24\n", "\x81\xac\r\n"},
      {"escape cut by terminator", "a\x1b$", "a\x1b$"},
  };
  for (const Case& c : cases) EXPECT_EQ(toSjis(c.input), c.expected) << c.name;
}

// Every JIS X 0208 character against Python's shift_jis and iso2022_jp
// codecs, both ways.
TEST(JisConverterTest, EveryJisX0208CharacterMatchesPythonCodecs) {
  std::string reference;
  // The reference file sits under the directory named by ZENDRIK_BUILD and holds a Shift_JIS code
  // and its JIS code in hex on each line.
  ASSERT_TRUE(testfiles::readFile(
      testfiles::fromEnvironment("ZENDRIK_BUILD", "/net-reference/jis.txt"), reference));
  std::istringstream lines(reference);
  std::string sjisHex, jisHex;
  int count = 0;
  std::string allSjis, allJis;
  while (lines >> sjisHex >> jisHex) {
    std::string sjis = testfiles::fromHex(sjisHex);
    std::string jis = testfiles::fromHex(jisHex);
    // Alone, each character must come out inside exactly one escape pair, and the wrapped JIS code
    // must convert back to the same Shift_JIS bytes.
    ASSERT_EQ(toJis(sjis), TO_KANJI + jis + TO_ASCII) << sjisHex;
    ASSERT_EQ(toSjis(TO_KANJI + jis + TO_ASCII), sjis) << jisHex;
    allSjis += sjis;
    allJis += jis;
    ++count;
  }
  // The row count checks that the table is complete, since a short file would still pass every
  // line.
  EXPECT_EQ(count, 6879);
  // The whole table as one run: one escape pair, round trip exact.
  EXPECT_EQ(toJis(allSjis), TO_KANJI + allJis + TO_ASCII);
  EXPECT_EQ(toSjis(toJis(allSjis)), allSjis);
}

// Characters Windows writes in the IBM extension block go out as the JIS
// code of the same character elsewhere in code page 932.
TEST(JisConverterTest, NamedIbmExtensionCharactersByteForByte) {
  // Each name gives the character, its code in the block and the code page 932 code whose JIS code
  // is expected. Two rows pin the choice where a character has two such codes.
  const Case cases[] = {
      {"髙 FBFC as EEE0", "\xfb\xfc", TO_KANJI + "\x7c\x62" + TO_ASCII},
      {"﨑 FAB1 as ED95", "\xfa\xb1", TO_KANJI + "\x79\x75" + TO_ASCII},
      {"ⅰ FA40 as EEEF", "\xfa\x40", TO_KANJI + "\x7c\x71" + TO_ASCII},
      {"Ⅰ FA4A as 8754", "\xfa\x4a", TO_KANJI + "\x2d\x35" + TO_ASCII},
      {"㈱ FA58 as 878A", "\xfa\x58", TO_KANJI + "\x2d\x6a" + TO_ASCII},
      {"∵ FA5B as 81E6, not 879A", "\xfa\x5b", TO_KANJI + "\x22\x68" + TO_ASCII},
      {"￢ FA54 as 81CA, not EEF9", "\xfa\x54", TO_KANJI + "\x22\x4c" + TO_ASCII},
      {"髙橋 and 山﨑 in one run", "\xfb\xfc\x8b\xb4 \x8e\x52\xfa\xb1",
       TO_KANJI + "\x7c\x62\x36\x36" + TO_ASCII + " " + TO_KANJI + "\x3b\x33\x79\x75" + TO_ASCII},
  };
  for (const Case& c : cases) EXPECT_EQ(toJis(c.input), c.expected) << c.name;
}

// Every code of the block, against Python's cp932 codec: the output turned
// back into Shift_JIS is a code of the same character.
TEST(JisConverterTest, EveryIbmExtensionCodeComesBackAsTheSameCharacter) {
  std::string reference;
  ASSERT_TRUE(testfiles::readFile(
      testfiles::fromEnvironment("ZENDRIK_BUILD", "/net-reference/ibm.txt"), reference));
  std::istringstream lines(reference);
  std::string line;
  int count = 0;
  // Each line starts with a block code, followed by every code that stands for the same character.
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string codeHex, otherHex;
    fields >> codeHex;
    std::vector<std::string> sameCharacter;
    while (fields >> otherHex) sameCharacter.push_back(testfiles::fromHex(otherHex));
    ASSERT_FALSE(sameCharacter.empty()) << codeHex;

    const std::string jis = toJis(testfiles::fromHex(codeHex));
    // Eight bytes: three for the escape in, two for the code, three for the escape out.
    ASSERT_EQ(jis.size(), 8u) << codeHex;
    ASSERT_EQ(jis.substr(0, 3), TO_KANJI) << codeHex;
    ASSERT_EQ(jis.substr(5), TO_ASCII) << codeHex;
    // A geta mark here would mean the code got no equivalent.
    ASSERT_NE(jis.substr(3, 2), GETA) << codeHex;
    const std::string back = toSjis(jis);
    // The way back must land on one of the listed codes, not necessarily the one converted.
    EXPECT_NE(std::find(sameCharacter.begin(), sameCharacter.end(), back), sameCharacter.end())
        << codeHex << " came back as another character";
    ++count;
  }
  EXPECT_EQ(count, 388);
}

std::string previousToJis(const std::string& sjis) {
  std::vector<unsigned char> out(4 * sjis.size() + 1, 0xee);
  previous_converter::previousSjisToJis(reinterpret_cast<const unsigned char*>(sjis.c_str()),
                                        out.data());
  return reinterpret_cast<const char*>(out.data());
}

bool inIbmExtensionBlock(unsigned lead, unsigned trail) {
  bool trailByte = (trail >= 0x40 && trail <= 0x7e) || (trail >= 0x80 && trail <= 0xfc);
  // The lead must be FA to FC, the trail must be a valid trail byte, and the pair must not pass
  // FC4B. For example, FA7F fails on its trail byte and FC4C lies beyond FC4B, so both stay geta
  // in the cases above.
  return lead >= 0xfa && lead <= 0xfc && trailByte && (lead << 8 | trail) <= 0xfc4b;
}

// Characters of the block in the text, stepping as the converter steps.
int ibmExtensionCharacters(const std::string& text) {
  int count = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned lead = static_cast<unsigned char>(text[i]);
    bool isLead = (lead >= 0x81 && lead <= 0x9f) || (lead >= 0xe0 && lead <= 0xfc);
    // A non-lead byte, or a lead byte in the last position, is stepped over alone, just as the
    // converter drops a cut lead byte.
    if (!isLead || i + 1 == text.size()) {
      ++i;
      continue;
    }
    // A lead byte takes the next byte as its pair whether or not that pair is in the block, so
    // this count stays in step with the converter.
    count += inIbmExtensionBlock(lead, static_cast<unsigned char>(text[i + 1]));
    i += 2;
  }
  return count;
}

// Every pair of bytes, alone and inside text, converts to the same bytes as
// before, but for a JIS code where a character of the block was the geta
// mark.
TEST(JisConverterTest, EveryOtherTwoByteCodeConvertsAsBefore) {
  int changed = 0;
  for (unsigned lead = 1; lead < 256; ++lead) {
    for (unsigned trail = 0; trail < 256; ++trail) {
      std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      // A zero trail byte would end the string anyway, so the pair is cut down to its lead byte
      // alone.
      pair.resize(trail == 0 ? 1 : 2);
      // The pair appears alone, then between kana with ASCII and CRLF behind, then twice after an
      // ASCII byte so that its second byte may pair with the next copy's first.
      const std::string inputs[] = {pair, "\x82\xa0" + pair + "\x82\xa2z\r\n", "a" + pair + pair};
      for (const std::string& input : inputs) {
        const std::string before = previousToJis(input);
        const std::string now = toJis(input);
        ASSERT_EQ(now.size(), before.size()) << std::hex << lead << " " << trail;
        int replaced = 0;
        for (size_t i = 0; i < now.size();) {
          // Where the previous output had a geta mark and the new one has something else, those
          // two bytes count as one replacement; every other byte must match.
          if (before.compare(i, 2, GETA) == 0 && now.compare(i, 2, GETA) != 0) {
            ++replaced;
            i += 2;
          } else {
            ASSERT_EQ(now[i], before[i]) << std::hex << lead << " " << trail << " at " << i;
            ++i;
          }
        }
        // The replacements must equal the number of block characters in the input, counted by
        // stepping as the converter does.
        ASSERT_EQ(replaced, ibmExtensionCharacters(input)) << std::hex << lead << " " << trail;
        changed += replaced != 0;
      }
    }
  }
  // Each code of the block in all three texts, and the pairs whose second
  // byte starts a block character with the byte behind it.
  EXPECT_GE(changed, 388 * 3);
}

// The documented buffer sizes hold the worst cases exactly.
TEST(JisConverterTest, WorstCaseFitsDocumentedBuffer) {
  // One kana alone fills 4n+1 exactly: 2 input bytes give 3+2+3 output bytes plus the terminator,
  // 9 in all. The other inputs add ASCII between runs and cut lead bytes.
  const std::string sjisInputs[] = {"\x82\xa0", "\x82\xa0x\x82\xa0x", "\x82", "\x82\xa0\x82"};
  for (const std::string& in : sjisInputs) {
    // Sixteen guard bytes past the documented size must stay 0xee.
    std::vector<unsigned char> out(4 * in.size() + 1 + 16, 0xee);
    qornkf_sjis2jis(reinterpret_cast<const unsigned char*>(in.c_str()), out.data());
    for (size_t i = 4 * in.size() + 1; i < out.size(); ++i)
      ASSERT_EQ(out[i], 0xee) << "wrote past the buffer for input of " << in.size();
  }
  std::string lfs(100, '\n');
  // A hundred LFs become a hundred CR LF pairs, twice the input length, which is 2n+1 once the
  // terminator is counted.
  EXPECT_EQ(toSjis(lfs).size(), 200u);
}

}  // namespace
