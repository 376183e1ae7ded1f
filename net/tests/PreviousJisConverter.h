#pragma once
// Shift_JIS to ISO-2022-JP exactly as brannet converted it before IBM
// extension characters (FA40-FC4B) were given their equivalents: every
// character then had either its JIS X 0208 code or the geta mark. Kept as
// it was, so the tests can show that nothing else changed.
#include <cstdint>

namespace previous_converter {

const unsigned char ESC = 0x1b;
// Geta mark: stands for a character that has no JIS X 0208 code.
const unsigned GETA_JIS = 0x222e;

// Byte classes of Shift_JIS text for the converter's scan.
enum ByteClass : unsigned char { PLAIN, LEAD, CR, END };

// The JIS X 0208 code of a pair is ROW_OF_LEAD[lead] + CELL_OF_TRAIL[trail]
// (the usual Shift_JIS arithmetic, split by byte). A byte that is no trail
// byte, or a lead byte whose row lies beyond 0x7E (user-defined area and
// vendor rows), pushes the sum above 0x7E7E: no code.
struct SjisTables {
  ByteClass classOf[256] = {};
  uint16_t rowOfLead[256] = {};
  uint16_t cellOfTrail[256] = {};

  constexpr SjisTables() {
    for (unsigned c = 0; c < 256; ++c) {
      bool lead = c - 0x81u < 0x1fu || c - 0xe0u < 0x1du;   // 0x81-0x9F, 0xE0-0xFC
      bool trail = c - 0x40u < 0x3fu || c - 0x80u < 0x7du;  // 0x40-0x7E, 0x80-0xFC
      classOf[c] = lead ? LEAD : c == '\r' ? CR : c == 0 ? END : PLAIN;
      if (lead)
        rowOfLead[c] = static_cast<uint16_t>(((c < 0xa0 ? c - 0x81 : c - 0xc1) * 0x200) + 0x2100);
      if (!trail)
        cellOfTrail[c] = 0x8000;
      else if (c >= 0x9f)
        cellOfTrail[c] = static_cast<uint16_t>(0x100 + c - 0x7e);
      else
        cellOfTrail[c] = static_cast<uint16_t>(c <= 0x7e ? c - 0x1f : c - 0x20);
    }
  }
};
constexpr SjisTables SJIS;

inline unsigned char* writeEscape(unsigned char* out, unsigned char second) {
  out[0] = ESC;
  out[1] = second;
  out[2] = 'B';
  return out + 3;
}

inline void previousSjisToJis(const unsigned char* src, unsigned char* dst) {
  unsigned char* out = dst;
  for (;;) {
    unsigned c;
    while (SJIS.classOf[c = *src] == PLAIN) {
      *out++ = static_cast<unsigned char>(c);
      ++src;
    }
    switch (SJIS.classOf[c]) {
      case LEAD:
        if (src[1] == 0) {
          // A lead byte cut by the terminator is dropped; it would
          // otherwise cost more room than the caller's buffer holds.
          ++src;
          break;
        }
        out = writeEscape(out, '$');
        // One escape pair around the whole run of double-byte characters.
        do {
          unsigned code = SJIS.rowOfLead[c] + SJIS.cellOfTrail[src[1]];
          if (code > 0x7e7e) code = GETA_JIS;
          out[0] = static_cast<unsigned char>(code >> 8);
          out[1] = static_cast<unsigned char>(code);
          out += 2;
          src += 2;
        } while (SJIS.classOf[c = *src] == LEAD && src[1] != 0);
        out = writeEscape(out, '(');
        if (SJIS.classOf[c] == LEAD) ++src;  // the cut lead byte behind the run
        break;
      case CR:
        *out++ = '\n';
        // A lone CR ends a line too; skipping the byte behind it would
        // lose a character or step over the terminator.
        src += src[1] == '\n' ? 2 : 1;
        break;
      default: *out = 0; return;
    }
  }
}

}  // namespace previous_converter
