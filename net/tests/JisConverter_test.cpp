#include "brannet.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string TO_KANJI = "\x1b$B";
const std::string TO_ASCII = "\x1b(B";

std::string toJis(const std::string& sjis)
{
    std::vector<unsigned char> out(4 * sjis.size() + 1, 0xee);
    qornkf_sjis2jis(reinterpret_cast<const unsigned char*>(sjis.c_str()), out.data());
    return reinterpret_cast<const char*>(out.data());
}

std::string toSjis(const std::string& jis)
{
    std::vector<unsigned char> out(2 * jis.size() + 1, 0xee);
    qornkf_jis2sjis(reinterpret_cast<const unsigned char*>(jis.c_str()), out.data());
    return reinterpret_cast<const char*>(out.data());
}

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(JisConverterTest, ShiftJisToJis)
{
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
        {"IBM extension is geta", "\xfa\x40", TO_KANJI + "\x22\x2e" + TO_ASCII},
        {"bad trail byte is geta", "\x82\x20z", TO_KANJI + "\x22\x2e" + TO_ASCII + "z"},
        // Faults of the raw input must neither step over the terminator
        // nor lose the line end.
        {"lead byte before terminator dropped", "ab\x82", "ab"},
        {"lead byte cut after kanji", "\x82\xa0\x82", TO_KANJI + "\x24\x22" + TO_ASCII},
        {"lone cr before terminator", "a\r", "a\n"},
        {"lone cr keeps next byte", "a\rb", "a\nb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toJis(c.input), c.expected) << c.name;
}

TEST(JisConverterTest, JisToShiftJis)
{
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
    for (const Case& c : cases)
        EXPECT_EQ(toSjis(c.input), c.expected) << c.name;
}

// Every JIS X 0208 character against Python's shift_jis and iso2022_jp
// codecs, both ways.
TEST(JisConverterTest, EveryJisX0208CharacterMatchesPythonCodecs)
{
    std::string reference;
    ASSERT_TRUE(testfiles::readFile(testfiles::fromEnvironment("ZENDRIK_BUILD", "/net-reference/jis.txt"),
                                    reference));
    std::istringstream lines(reference);
    std::string sjisHex, jisHex;
    int count = 0;
    std::string allSjis, allJis;
    while (lines >> sjisHex >> jisHex) {
        std::string sjis = testfiles::fromHex(sjisHex);
        std::string jis = testfiles::fromHex(jisHex);
        ASSERT_EQ(toJis(sjis), TO_KANJI + jis + TO_ASCII) << sjisHex;
        ASSERT_EQ(toSjis(TO_KANJI + jis + TO_ASCII), sjis) << jisHex;
        allSjis += sjis;
        allJis += jis;
        ++count;
    }
    EXPECT_EQ(count, 6879);
    // The whole table as one run: one escape pair, round trip exact.
    EXPECT_EQ(toJis(allSjis), TO_KANJI + allJis + TO_ASCII);
    EXPECT_EQ(toSjis(toJis(allSjis)), allSjis);
}

// The documented buffer sizes hold the worst cases exactly.
TEST(JisConverterTest, WorstCaseFitsDocumentedBuffer)
{
    const std::string sjisInputs[] = {"\x82\xa0", "\x82\xa0x\x82\xa0x", "\x82", "\x82\xa0\x82"};
    for (const std::string& in : sjisInputs) {
        std::vector<unsigned char> out(4 * in.size() + 1 + 16, 0xee);
        qornkf_sjis2jis(reinterpret_cast<const unsigned char*>(in.c_str()), out.data());
        for (size_t i = 4 * in.size() + 1; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xee) << "wrote past the buffer for input of " << in.size();
    }
    std::string lfs(100, '\n');
    EXPECT_EQ(toSjis(lfs).size(), 200u);
}

}  // namespace
