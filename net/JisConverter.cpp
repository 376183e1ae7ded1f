// Shift_JIS <-> ISO-2022-JP conversion (qornkf_sjis2jis, qornkf_jis2sjis).
#include "brannet.h"

#include <cstdint>

namespace {

const unsigned char ESC = 0x1b;
// Geta mark: stands for a character that has no JIS X 0208 code.
const unsigned GETA_JIS = 0x222e;
const unsigned char GETA_SJIS_LEAD = 0x81;
const unsigned char GETA_SJIS_TRAIL = 0xac;

inline bool isJisByte(unsigned c) {
  return c - 0x21u < 0x5eu;  // 0x21-0x7E
}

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

#include "IbmExtensionTable.inc"

const unsigned IBM_EXTENSION_FIRST_LEAD = 0xfa;
const unsigned TRAILS_PER_LEAD = 188;

// Windows writes some everyday characters (髙 FBFC, 﨑 FAB1, ⅰ FA40) in the
// IBM extension block FA40-FC4B, which has no JIS code. Each has the same
// character elsewhere in code page 932; that code goes out instead, so the
// receiver reads what the user typed. Anything else stays the geta mark.
// Kept out of line: the converter's loop stays as tight as it was.
[[gnu::noinline, gnu::cold]] unsigned ibmExtensionJis(unsigned lead, unsigned trail) {
  if (lead < IBM_EXTENSION_FIRST_LEAD || (SJIS.cellOfTrail[trail] & 0x8000) != 0) return GETA_JIS;
  unsigned index =
      (lead - IBM_EXTENSION_FIRST_LEAD) * TRAILS_PER_LEAD + trail - 0x40 - (trail >= 0x80);
  if (index >= sizeof IBM_EXTENSION_EQUIVALENT / sizeof IBM_EXTENSION_EQUIVALENT[0])
    return GETA_JIS;
  unsigned equivalent = IBM_EXTENSION_EQUIVALENT[index];
  return SJIS.rowOfLead[equivalent >> 8] + SJIS.cellOfTrail[equivalent & 0xff];
}

inline unsigned char* writeEscape(unsigned char* out, unsigned char second) {
  out[0] = ESC;
  out[1] = second;
  out[2] = 'B';
  return out + 3;
}

}  // namespace

extern "C" void qornkf_sjis2jis(const unsigned char* src, unsigned char* dst) {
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
          if (code > 0x7e7e) code = ibmExtensionJis(c, src[1]);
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

extern "C" void qornkf_jis2sjis(const unsigned char* src, unsigned char* dst) {
  const unsigned char* begin = src;
  unsigned char* out = dst;
  bool kanji = false;
  for (;;) {
    unsigned c = *src;
    if (c == ESC && src[1] == '$' && src[2] == 'B') {
      kanji = true;
      src += 3;
    } else if (c == ESC && src[1] == '(' && src[2] == 'B') {
      kanji = false;
      src += 3;
    } else if (kanji && isJisByte(c)) {
      unsigned cell = src[1];
      if (!isJisByte(cell)) {
        // Half a pair: the geta mark, and the byte behind it (the
        // terminator, a line end) is taken as it comes.
        out[0] = GETA_SJIS_LEAD;
        out[1] = GETA_SJIS_TRAIL;
        out += 2;
        ++src;
        continue;
      }
      unsigned trail = (c & 1) ? cell + (cell <= 0x5f ? 0x1f : 0x20) : cell + 0x7e;
      unsigned lead = ((c - 0x21) >> 1) + 0x81;
      if (lead > 0x9f) lead += 0x40;
      out[0] = static_cast<unsigned char>(lead);
      out[1] = static_cast<unsigned char>(trail);
      out += 2;
      src += 2;
    } else if (c == '\n') {
      if (src == begin || src[-1] != '\r') *out++ = '\r';
      *out++ = '\n';
      ++src;
    } else if (c == 0) {
      *out = 0;
      return;
    } else {
      *out++ = static_cast<unsigned char>(c);
      ++src;
    }
  }
}
