/*
 * Tests byte ranges and walks text a character at a time, a lead byte counting as two.
 */
#include "platform/ShiftJis.h"

bool isShiftJisLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool isStrayShiftJisByte(unsigned char c) { return c == 0x80 || c == 0xA0 || c >= 0xFD; }

size_t shiftJisBoundary(const char* text, size_t limit) {
  size_t i = 0;
  while (i < limit) {
    const size_t step = isShiftJisLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    // A lead byte at limit-1 stops the walk: limit 3 over lead bytes at 0 and 2 gives 2.
    if (i + step > limit) break;
    i += step;
  }
  return i;
}
