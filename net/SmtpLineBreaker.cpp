/*
 * Cuts one body line into wire lines of at most MAX_LINE octets, tracking ISO-2022-JP mode from
 * the escapes it passes; finish dot-stuffs a piece, adds CR LF and leaves it empty for the next
 * one.
 */
#include "SmtpLineBreaker.h"

namespace {

const char TO_KANJI[] = "\x1b$B";
const char TO_ASCII[] = "\x1b(B";
const size_t ESCAPE_LENGTH = 3;

bool startsWith(const char* p, const char* end, const char* escape) {
  return end - p >= 3 && p[0] == escape[0] && p[1] == escape[1] && p[2] == escape[2];
}

void finish(std::string& piece, std::vector<std::string>& out) {
  if (!piece.empty() && piece[0] == '.') piece.insert(piece.begin(), '.');
  piece += "\r\n";
  out.push_back(std::move(piece));
  piece.clear();
}

}  // namespace

void SmtpLineBreaker::breakLine(const char* text, size_t length, std::vector<std::string>& out) {
  const char* p = text;
  const char* end = text + length;
  std::string piece;
  bool kanji = false;
  while (p < end) {
    // The next unit that must stay whole, and the mode behind it.
    size_t unit = 1;
    bool kanjiAfter = kanji;
    if (startsWith(p, end, TO_KANJI)) {
      unit = ESCAPE_LENGTH;
      kanjiAfter = true;
    } else if (startsWith(p, end, TO_ASCII)) {
      unit = ESCAPE_LENGTH;
      kanjiAfter = false;
    } else if (kanji && end - p >= 2) {
      unit = 2;
    }
    char firstByte = piece.empty() ? *p : piece[0];
    // A leading dot is doubled by finish, so such a piece may hold one octet less: 997 here, 998
    // after stuffing.
    size_t limit = MAX_LINE - (firstByte == '.' ? 1 : 0);
    // Room to close the double-byte mode must stay behind the unit.
    size_t needed = piece.size() + unit + (kanjiAfter ? ESCAPE_LENGTH : 0);
    // Only a piece holding more than the reopening escape is flushed, so every pass ends up
    // appending a unit; continue retries the same unit against the new piece. Example: in
    // double-byte mode at 995 octets, 995 + 2 + 3 > 998, so ESC ( B brings it to exactly 998.
    if (needed > limit && piece.size() > (kanji ? ESCAPE_LENGTH : 0)) {
      if (kanji) piece += TO_ASCII;
      finish(piece, out);
      if (kanji) piece = TO_KANJI;
      continue;
    }
    piece.append(p, unit);
    p += unit;
    kanji = kanjiAfter;
  }
  finish(piece, out);
}
