#include "delivery/KatakanaWidener.h"

#include <cstdint>

#include "platform/ShiftJis.h"

namespace {

// Full-width Shift_JIS code of each half-width byte 0xA1..0xDF.
const uint16_t kFullWidth[0xDF - 0xA1 + 1] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342,  // A1-A8
    0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362, 0x815B,  // A9-B0
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E,  // B1-B8
    0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E,  // B9-C0
    0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C,  // C1-C8
    0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E,  // C9-D0
    0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A,  // D1-D8
    0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,          // D9-DF
};

const unsigned char kVoicedMark = 0xDE;
const unsigned char kSemiVoicedMark = 0xDF;

// The combined character of a kana and a following mark, or 0 when JIS X 0208
// has none (ﾜﾞ, for one, stays ワ゛). The ka, sa, ta and ha rows keep the
// voiced form right behind the plain one and the semi-voiced form behind that.
uint16_t combine(unsigned char kana, unsigned char mark) {
  if (mark == kVoicedMark) {
    if (kana == 0xB3)  // ｳﾞ
      return 0x8394;
    if ((kana >= 0xB6 && kana <= 0xC4) || (kana >= 0xCA && kana <= 0xCE))
      return kFullWidth[kana - 0xA1] + 1;
  } else if (mark == kSemiVoicedMark) {
    if (kana >= 0xCA && kana <= 0xCE) return kFullWidth[kana - 0xA1] + 2;
  }
  return 0;
}

void append(std::string& out, uint16_t code) {
  out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
}

}  // namespace

std::string KatakanaWidener::widen(const char* text) {
  std::string out;
  if (!text) return out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    unsigned char b = *p;
    if (isShiftJisLeadByte(b)) {
      out.push_back(static_cast<char>(b));
      ++p;
      if (*p)  // a lead byte just before the end stays alone
        out.push_back(static_cast<char>(*p++));
    } else if (isHalfWidthKana(b)) {
      uint16_t joined = combine(b, p[1]);
      if (joined) {
        append(out, joined);
        p += 2;
      } else {
        append(out, kFullWidth[b - 0xA1]);
        ++p;
      }
    } else {
      out.push_back(static_cast<char>(b));
      ++p;
    }
  }
  return out;
}
