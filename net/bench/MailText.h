#pragma once
// Japanese mail text for the benchmarks: sentences of kana and kanji with
// ASCII words, numbers and CR LF line ends, as Shift_JIS.
#include <cstdint>
#include <string>

namespace mailtext {

inline void appendSjis(std::string& out, unsigned row, unsigned cell) {
  unsigned trail = (row & 1) ? cell + (cell <= 0x5f ? 0x1f : 0x20) : cell + 0x7e;
  unsigned lead = ((row - 0x21) >> 1) + 0x81;
  if (lead > 0x9f) lead += 0x40;
  out += static_cast<char>(lead);
  out += static_cast<char>(trail);
}

inline std::string make(size_t size) {
  static const char* const WORDS[] = {"SMTP", "2026", "OK", "PDF", "Zendrik", "10:30", "A-3"};
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  std::string text;
  size_t lineLength = 0;
  while (text.size() < size) {
    unsigned run = 4 + next(20);
    for (unsigned i = 0; i < run; ++i) {
      unsigned kind = next(10);
      if (kind < 5)
        appendSjis(text, 0x24, 0x21 + next(0x53));  // hiragana
      else if (kind < 7)
        appendSjis(text, 0x25, 0x21 + next(0x56));  // katakana
      else
        appendSjis(text, 0x30 + next(0x1f), 0x21 + next(0x5e));  // kanji
    }
    lineLength += run * 2;
    if (next(3) == 0) {
      text += ' ';
      text += WORDS[next(7)];
      text += ' ';
      lineLength += 8;
    }
    appendSjis(text, 0x21, next(2) ? 0x22 : 0x23);  // 、 or 。
    if (lineLength > 60) {
      text += "\r\n";
      lineLength = 0;
    }
  }
  return text;
}

}  // namespace mailtext
