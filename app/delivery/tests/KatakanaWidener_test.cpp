#include "delivery/KatakanaWidener.h"

#include <gtest/gtest.h>

// Literals are Shift_JIS in the binary (-fexec-charset=CP932), so the
// expected texts come from the compiler's own conversion, not from our table.
namespace {

struct WidenCase {
  const char* input;
  const char* expected;
};

const WidenCase kCases[] = {
    {"", ""},
    {"plain ASCII 123", "plain ASCII 123"},
    // Every half-width character, each standing alone.
    {"｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰ", "。「」、・ヲァィゥェォャュョッー"},
    {"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉ", "アイウエオカキクケコサシスセソタチツテトナニヌネノ"},
    {"ﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ", "ハヒフヘホマミムメモヤユヨラリルレロワン゛゜"},
    // Voiced and semi-voiced marks join where a combined character exists.
    {"ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞ", "ガギグゲゴザジズゼゾダヂヅデド"},
    {"ﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟｳﾞ", "バビブベボパピプペポヴ"},
    // ... and stay separate where none exists.
    {"ﾜﾞｱﾞﾅﾟｶﾟﾞ", "ワ゛ア゛ナ゜カ゜゛"},
    // Mixed text: double-byte characters pass through, also those whose
    // trail byte lies in 0xA1..0xDF (漢 is 0x8A 0xBF) or is a backslash (表).
    {"ﾃｽﾄ: 漢字とカナ表示ｰOK\r\n", "テスト: 漢字とカナ表示ーOK\r\n"},
    {"\x8A\xBF\xB1", "\x8A\xBF\x83\x41"},
};

TEST(KatakanaWidener, WidensHalfWidthKana) {
  for (const WidenCase& c : kCases)
    EXPECT_EQ(c.expected, KatakanaWidener::widen(c.input)) << "input: " << c.input;
}

TEST(KatakanaWidener, LeadByteAtEndDoesNotReadPastTerminator) {
  EXPECT_EQ(std::string("A\x81"), KatakanaWidener::widen("A\x81"));
  EXPECT_EQ(std::string(), KatakanaWidener::widen(nullptr));
}

}  // namespace
