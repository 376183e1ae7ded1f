#include "SmtpFileHeader.h"

#include "CodePage932.h"
#include "SmtpAuthentication.h"

#include <cstring>
#include <vector>

namespace {

const char ISO_2022_JP_WORD[] = "=?ISO-2022-JP?B?";
const char UTF8_WORD[] = "=?UTF-8?B?";
const char TO_KANJI[] = "\x1b$B";
const char TO_ASCII[] = "\x1b(B";
const size_t ESCAPE_LENGTH = 3;
// A line's longest header text, CR LF left out: the largest unit on a
// folded line is ` name="<word>` or `<word>"`, so a word of 70 characters
// keeps every line within MAX_COLUMNS.
const size_t WORD_LENGTH = 70;

// Text built from tokens that may be folded between them: each separator
// ends in the space a fold puts CR LF in front of.
struct FoldedHeader {
  std::string text;
  size_t lineStart = 0;

  void add(const char* separator, const std::string& token) {
    const size_t separatorLength = std::strlen(separator);
    if (text.size() - lineStart + separatorLength + token.size() > SmtpFileHeader::MAX_COLUMNS) {
      text.append(separator, separatorLength - 1);
      text += "\r\n";
      lineStart = text.size();
      text += ' ';
    } else {
      text += separator;
    }
    text += token;
  }
};

bool printableAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7e) return false;
  // A reader would take it for an encoded word even inside the quotes.
  return text.find("=?") == std::string::npos;
}

bool hasHighBit(const std::string& text) {
  for (unsigned char c : text)
    if (c & 0x80) return true;
  return false;
}

bool isUtf8Continuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// The byte counts of the characters of a UTF-8 text; a malformed run is
// cut every four bytes so that no piece grows without bound.
std::vector<size_t> utf8Characters(const std::string& text) {
  std::vector<size_t> lengths;
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    while (i + length < text.size() && length < 4 &&
           isUtf8Continuation(static_cast<unsigned char>(text[i + length])))
      ++length;
    lengths.push_back(length);
    i += length;
  }
  return lengths;
}

// The bytes a word of `prefix` may carry: whole base64 groups within
// WORD_LENGTH.
size_t wordPayload(const char* prefix) { return (WORD_LENGTH - std::strlen(prefix) - 2) / 4 * 3; }

std::string encodedWord(const char* prefix, const std::string& bytes) {
  return prefix + SmtpAuthentication::base64(bytes) + "?=";
}

// Readers disagree on these codes: Windows reads 0x2141 as FULLWIDTH TILDE,
// Python's and most others' ISO-2022-JP as WAVE DASH, and so on.
bool readAlike(unsigned row, unsigned cell) {
  static const unsigned AMBIGUOUS[] = {0x2141, 0x2142, 0x215d, 0x2171, 0x2172, 0x224c};
  for (unsigned code : AMBIGUOUS)
    if (code == (row << 8 | cell)) return false;
  return true;
}

// The JIS X 0208 code of each character of a code page 932 text (ASCII as
// it is, below 0x100), or false when one has none that every reader reads
// back: half-width katakana, NEC and IBM extensions, user-defined ones.
bool jisCodes(const std::string& sjis, std::vector<unsigned>& codes) {
  for (size_t i = 0; i < sjis.size(); ++i) {
    const unsigned lead = static_cast<unsigned char>(sjis[i]);
    if (lead >= 0x20 && lead <= 0x7e) {
      codes.push_back(lead);
      continue;
    }
    const bool isLead = (lead >= 0x81 && lead <= 0x9f) || (lead >= 0xe0 && lead <= 0xfc);
    if (!isLead || i + 1 >= sjis.size()) return false;
    const unsigned trail = static_cast<unsigned char>(sjis[++i]);
    if (trail < 0x40 || trail == 0x7f || trail > 0xfc) return false;
    unsigned row = (lead < 0xa0 ? lead - 0x81 : lead - 0xc1) * 2 + 0x21;
    unsigned cell;
    if (trail >= 0x9f) {
      ++row;
      cell = trail - 0x7e;
    } else {
      cell = trail - (trail >= 0x80 ? 0x20 : 0x1f);
    }
    // Rows 9-15 and those past 84 are the vendors' own.
    const bool standardRow = (row >= 0x21 && row <= 0x28) || (row >= 0x30 && row <= 0x74);
    if (!standardRow || !readAlike(row, cell)) return false;
    codes.push_back(row << 8 | cell);
  }
  return true;
}

// ISO-2022-JP words, each one starting and ending in ASCII so that it
// decodes on its own.
void jisWords(const std::vector<unsigned>& codes, std::vector<std::string>& words) {
  const size_t payload = wordPayload(ISO_2022_JP_WORD);
  std::string piece;
  bool kanji = false;
  for (unsigned code : codes) {
    const bool wide = code > 0xff;
    const size_t switchLength = wide != kanji ? ESCAPE_LENGTH : 0;
    const size_t closeLength = wide ? ESCAPE_LENGTH : 0;
    const size_t width = wide ? 2 : 1;
    if (!piece.empty() && piece.size() + switchLength + width + closeLength > payload) {
      if (kanji) piece += TO_ASCII;
      words.push_back(encodedWord(ISO_2022_JP_WORD, piece));
      piece.clear();
      kanji = false;
    }
    if (wide != kanji) piece += wide ? TO_KANJI : TO_ASCII;
    kanji = wide;
    if (wide) piece += static_cast<char>(code >> 8);
    piece += static_cast<char>(code & 0xff);
  }
  if (kanji) piece += TO_ASCII;
  if (!piece.empty()) words.push_back(encodedWord(ISO_2022_JP_WORD, piece));
}

void utf8Words(const std::string& name, std::vector<std::string>& words) {
  const size_t payload = wordPayload(UTF8_WORD);
  std::string piece;
  size_t at = 0;
  for (size_t length : utf8Characters(name)) {
    if (!piece.empty() && piece.size() + length > payload) {
      words.push_back(encodedWord(UTF8_WORD, piece));
      piece.clear();
    }
    piece.append(name, at, length);
    at += length;
  }
  if (!piece.empty()) words.push_back(encodedWord(UTF8_WORD, piece));
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// RFC 2231's attribute-char: what may stand unencoded in a value.
bool attributeChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return c != 0 && std::strchr("!#$&+-.^_`|~", c) != nullptr;
}

// The name percent-encoded, one string per character: a continuation
// breaks only between them, so each piece decodes on its own.
std::vector<std::string> percentEncoded(const std::string& name) {
  static const char HEX[] = "0123456789ABCDEF";
  std::vector<std::string> units;
  size_t at = 0;
  for (size_t length : utf8Characters(name)) {
    std::string unit;
    for (size_t i = at; i < at + length; ++i) {
      const unsigned char c = static_cast<unsigned char>(name[i]);
      if (attributeChar(c)) {
        unit += static_cast<char>(c);
      } else {
        unit += '%';
        unit += HEX[c >> 4];
        unit += HEX[c & 15];
      }
    }
    units.push_back(unit);
    at += length;
  }
  return units;
}

void addFileName(FoldedHeader& header, const std::string& name) {
  const std::vector<std::string> units = percentEncoded(name);
  std::string whole = "filename*=UTF-8''";
  for (const std::string& unit : units) whole += unit;
  // A line holds a space, the parameter and the ";" of the next one.
  const size_t room = SmtpFileHeader::MAX_COLUMNS - 2;
  if (whole.size() <= room) {
    header.add("; ", whole);
    return;
  }
  std::string piece;
  int index = 0;
  auto start = [&piece, &index] {
    piece = "filename*" + std::to_string(index) + "*=" + (index == 0 ? "UTF-8''" : "");
  };
  start();
  size_t headLength = piece.size();
  for (const std::string& unit : units) {
    if (piece.size() > headLength && piece.size() + unit.size() > room) {
      header.add("; ", piece);
      ++index;
      start();
      headLength = piece.size();
    }
    piece += unit;
  }
  header.add("; ", piece);
}

}  // namespace

std::string SmtpFileHeader::forFile(const char* mediaType, const char* fileName) {
  const std::string name = fileName != nullptr ? fileName : "";
  FoldedHeader type;
  type.text = "Content-Type: " + std::string(mediaType);

  std::vector<std::string> words;
  std::string sjis;
  std::vector<unsigned> codes;
  const std::string plain = quoted(name);
  if (printableAscii(name) && plain.size() + 7 < 998) {
    words.push_back(plain);
  } else {
    // ASCII that cannot stand plain (a control character, "=?") gains
    // nothing from ISO-2022-JP.
    if (hasHighBit(name) && CodePage932::fromUtf8(name, sjis) && jisCodes(sjis, codes))
      jisWords(codes, words);
    else
      utf8Words(name, words);
    words.front().insert(0, "\"");
    words.back() += "\"";
  }
  words.front().insert(0, "name=");
  type.add("; ", words.front());
  for (size_t i = 1; i < words.size(); ++i) type.add(" ", words[i]);

  FoldedHeader disposition;
  disposition.text = "Content-Disposition: attachment";
  addFileName(disposition, name);

  return type.text + "\r\n" + disposition.text + "\r\n" + "Content-Transfer-Encoding: base64\r\n";
}
