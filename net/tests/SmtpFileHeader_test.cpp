/*
 * Tests SmtpFileHeader::forFile, which builds the three MIME header fields of an attachment part
 * from a media type and a UTF-8 file name. Short names are compared line for line. For the rest,
 * helpers unfold the header, decode the Content-Type name parameter from a quoted string or from
 * ISO-2022-JP or UTF-8 encoded words, and rebuild the RFC 2231 filename* value from one or more
 * percent-encoded continuations. Each fold and piece is checked along the way before both names
 * are compared with the original.
 */
#include "SmtpFileHeader.h"

#include "CodePage932.h"
#include "LongNames.h"
#include "SmtpAttachment.h"
#include "brannet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// How the name parameter came out: a quoted string, ISO-2022-JP encoded words, or UTF-8 encoded
// words.
enum Form { PLAIN, JIS, UTF8 };

std::string base64Decoded(const std::string& text) {
  // Base64 decodes to at most three bytes per four characters; the result is cut at the first NUL
  // byte.
  std::vector<char> out(3 * text.size() / 4 + 1);
  qorbase64_decode(text.c_str(), out.data());
  return std::string(out.data());
}

std::string jisToSjis(const std::string& jis) {
  std::vector<unsigned char> out(2 * jis.size() + 1);
  qornkf_jis2sjis(reinterpret_cast<const unsigned char*>(jis.c_str()), out.data());
  return reinterpret_cast<const char*>(out.data());
}

// False only when the first byte is a UTF-8 continuation byte (10xxxxxx), i.e. a piece that begins
// mid-character; an empty piece passes.
bool startsCharacter(const std::string& utf8) {
  return utf8.empty() || (static_cast<unsigned char>(utf8[0]) & 0xc0) != 0x80;
}

// Only upper-case hex digits are accepted, so lower-case percent-encoding fails the checks.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The header split in fields, each unfolded (a fold's CR LF taken out).
std::vector<std::string> fieldsOf(const std::string& header) {
  std::vector<std::string> fields;
  size_t from = 0;
  while (from < header.size()) {
    const size_t crlf = header.find("\r\n", from);
    if (crlf == std::string::npos) break;
    const std::string line = header.substr(from, crlf - from);
    // A line that starts with a space continues the previous field and is appended with that
    // space; text after the last CR LF is ignored.
    if (!line.empty() && line[0] == ' ' && !fields.empty())
      fields.back() += line;
    else
      fields.push_back(line);
    from = crlf + 2;
  }
  return fields;
}

// The name parameter decoded, checking each encoded word on the way.
std::string nameOf(const std::string& field, const std::string& expectedSjis, Form& form) {
  // The value runs from just after name=" to the field's last character, which must be the closing
  // quote.
  const size_t start = field.find("; name=\"") + 8;
  const std::string value = field.substr(start, field.size() - 1 - start);
  EXPECT_EQ(field.back(), '"');
  // Without a leading =? the value is a quoted string: a backslash is dropped and the next
  // character taken as is, so \" yields ".
  if (value.compare(0, 2, "=?") != 0) {
    form = PLAIN;
    std::string name;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\') ++i;
      name += value[i];
    }
    return name;
  }
  std::string decoded;
  size_t from = 0;
  // Encoded words are separated by single spaces, and each must keep within MAX_ENCODED_WORD and
  // end in ?=.
  while (from < value.size()) {
    size_t space = value.find(' ', from);
    if (space == std::string::npos) space = value.size();
    const std::string word = value.substr(from, space - from);
    EXPECT_LE(word.size(), size_t(SmtpFileHeader::MAX_ENCODED_WORD)) << word;
    EXPECT_EQ(word.substr(word.size() - 2), "?=") << word;
    // 16 is the length of "=?ISO-2022-JP?B?" and 18 adds the closing "?="; for UTF-8 the figures
    // are 10 and 12.
    if (word.compare(0, 16, "=?ISO-2022-JP?B?") == 0) {
      form = JIS;
      const std::string jis = base64Decoded(word.substr(16, word.size() - 18));
      // Each word decodes on its own: it ends in ASCII.
      const size_t kanji = jis.rfind("\x1b$B");
      if (kanji != std::string::npos) {
        // After the last switch to kanji with ESC $ B, an ESC ( B must follow inside the same
        // word.
        EXPECT_NE(jis.find("\x1b(B", kanji), std::string::npos) << word;
      }
      decoded += jisToSjis(jis);
    } else {
      EXPECT_EQ(word.compare(0, 10, "=?UTF-8?B?"), 0) << word;
      form = UTF8;
      const std::string piece = base64Decoded(word.substr(10, word.size() - 12));
      // Each UTF-8 word must begin on a character boundary, so no character is split between two
      // words.
      EXPECT_TRUE(startsCharacter(piece)) << word;
      decoded += piece;
    }
    from = space + 1;
  }
  // Only the JIS form is compared here, with the name's Shift_JIS conversion; the caller compares
  // the other forms with the UTF-8 name.
  if (form == JIS) {
    EXPECT_EQ(decoded, expectedSjis);
  }
  return decoded;
}

std::string percentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A triplet is never split between two continuations.
    const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
    EXPECT_TRUE(high >= 0 && low >= 0) << text;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// filename* as RFC 2231 puts it together; each continuation holds whole
// characters.
std::string fileNameOf(const std::string& field) {
  // A single filename*=UTF-8'' parameter runs to the end of the field; otherwise numbered
  // continuations filename*0*, filename*1* and so on are read until one is missing, and there must
  // be at least two.
  const std::string single = "attachment; filename*=UTF-8''";
  const size_t at = field.find(single);
  if (at != std::string::npos) return percentDecoded(field.substr(at + single.size()));
  std::string name;
  for (int index = 0;; ++index) {
    const std::string key = "filename*" + std::to_string(index) + "*=";
    size_t start = field.find(key);
    if (start == std::string::npos) {
      EXPECT_GT(index, 1) << field;
      return name;
    }
    start += key.size();
    if (index == 0) {
      // Only the first continuation carries the UTF-8'' charset prefix.
      EXPECT_EQ(field.compare(start, 7, "UTF-8''"), 0) << field;
      start += 7;
    }
    // Each piece runs to the next semicolon or, for the last one, to the end of the field.
    const size_t end = field.find(';', start);
    const std::string piece =
        percentDecoded(field.substr(start, end == std::string::npos ? end : end - start));
    EXPECT_TRUE(startsCharacter(piece)) << field;
    name += piece;
  }
}

// Exact output for three short names: plain ASCII; quotes and a backslash escaped in the quoted
// string and percent-encoded in filename*; and one kana sent as an ISO-2022-JP word.
TEST(SmtpFileHeaderTest, ExactLinesForShortNames) {
  const struct {
    const char* type;
    const char* name;
    const char* header;
  } cases[] = {
      {"application/pdf", "report.pdf",
       "Content-Type: application/pdf; name=\"report.pdf\"\r\n"
       "Content-Disposition: attachment; filename*=UTF-8''report.pdf\r\n"
       "Content-Transfer-Encoding: base64\r\n"},
      {"text/plain", "a \"b\" \\c.txt",
       "Content-Type: text/plain; name=\"a \\\"b\\\" \\\\c.txt\"\r\n"
       "Content-Disposition: attachment; filename*=UTF-8''a%20%22b%22%20%5Cc.txt\r\n"
       "Content-Transfer-Encoding: base64\r\n"},
      {"text/plain", "\xe3\x81\x82.txt",
       "Content-Type: text/plain; name=\"=?ISO-2022-JP?B?GyRCJCIbKEIudHh0?=\"\r\n"
       "Content-Disposition: attachment; filename*=UTF-8''%E3%81%82.txt\r\n"
       "Content-Transfer-Encoding: base64\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(SmtpFileHeader::forFile(c.type, c.name), c.header);
}

// Every name comes back from both parameters, in the form its characters
// allow, on lines of at most 78 columns wherever a fold may go.
TEST(SmtpFileHeaderTest, EveryNameComesBackFromBothParameters) {
  const std::string longJapanese = repeatedName(u8"長い名前の添付ファイル（第３版）", 200, ".pptx");
  // By the cases, ASCII names stay quoted, names that ISO-2022-JP can carry go as JIS words, and
  // half-width katakana, vendor extensions, either wave character, non-code-page-932 characters, a
  // name that looks encoded, a control character or malformed UTF-8 go as UTF-8 words.
  const struct {
    const char* name;
    std::string fileName;
    Form form;
    bool longLine;  // an unbreakable token longer than a line
  } cases[] = {
      {"ascii", "report 2026-12.pdf", PLAIN, false},
      {"empty", "", PLAIN, false},
      {"shift_jis", u8"議事録（第３回）.xlsx", JIS, false},
      {"mixed ascii and kanji", u8"2026年12月 Report 報告.docx", JIS, false},
      {"half-width katakana", u8"ﾊﾝｶｸｶﾀｶﾅ.txt", UTF8, false},
      {"NEC row 13", u8"①議題.docx", UTF8, false},
      {"IBM extension", u8"髙橋.pdf", UTF8, false},
      {"read differently by readers", u8"波～線.txt", UTF8, false},
      {"wave dash", u8"波〜線.txt", UTF8, false},
      {"not in code page 932", u8"𠮷野家.png", UTF8, false},
      {"looks like an encoded word", "=?UTF-8?B?eA==?=.txt", UTF8, false},
      {"control character", "tab\there.txt", UTF8, false},
      {"malformed UTF-8", "\xff\xfe.bin", UTF8, false},
      {"200 characters of Shift_JIS", longJapanese, JIS, true},
      {"200 characters outside it", repeatedName(u8"𠮷野家の請求書", 200, ".zip"), UTF8, false},
      {"200 ascii characters", std::string(196, 'a') + ".csv", PLAIN, true},
  };
  for (const auto& c : cases) {
    // The media type comes from mediaTypeOf, so long types such as the .pptx and .docx ones
    // exercise the folding.
    const char* type = SmtpAttachment::mediaTypeOf(c.fileName.c_str());
    const std::string header = SmtpFileHeader::forFile(type, c.fileName.c_str());
    std::string sjis;
    CodePage932::fromUtf8(c.fileName, sjis);

    size_t from = 0;
    while (from < header.size()) {
      const size_t crlf = header.find("\r\n", from);
      ASSERT_NE(crlf, std::string::npos) << c.name;
      const std::string line = header.substr(from, crlf - from);
      // No fold may go inside a media type.
      if (!c.longLine && line != std::string("Content-Type: ") + type + ";") {
        EXPECT_LE(line.size(), 78u) << c.name << ": " << line;
      }
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << c.name;
      from = crlf + 2;
    }

    const std::vector<std::string> fields = fieldsOf(header);
    // After unfolding there must be exactly three fields: Content-Type, Content-Disposition and
    // Content-Transfer-Encoding.
    ASSERT_EQ(fields.size(), 3u) << c.name << ":\n" << header;
    EXPECT_EQ(fields[0].compare(0, 14 + std::strlen(type), std::string("Content-Type: ") + type), 0)
        << c.name;
    Form form = PLAIN;
    const std::string name = nameOf(fields[0], sjis, form);
    EXPECT_EQ(form, c.form) << c.name << ":\n" << header;
    // A JIS name decodes to Shift_JIS and is checked inside nameOf; the other forms must give back
    // the UTF-8 name byte for byte.
    if (form != JIS) {
      EXPECT_EQ(name, c.fileName) << c.name;
    }
    EXPECT_EQ(fields[1].compare(0, 32, "Content-Disposition: attachment;"), 0) << c.name;
    // filename* must give back the exact bytes, even for the malformed UTF-8 name.
    EXPECT_EQ(fileNameOf(fields[1]), c.fileName) << c.name << ":\n" << header;
    EXPECT_EQ(fields[2], "Content-Transfer-Encoding: base64") << c.name;
  }
}

}  // namespace
