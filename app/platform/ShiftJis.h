#pragma once

#include <cstddef>

// Character boundaries in the program's Shift_JIS text.

// A lead byte: the byte after it belongs to the same character.
bool isShiftJisLeadByte(unsigned char c);

// A single byte that is no character of code page 932 (0x80, 0xA0,
// 0xFD..0xFF): ISO-2022-JP has no room for it.
bool isStrayShiftJisByte(unsigned char c);

// The length of the longest prefix of text[0, limit) that does not end
// inside a double-byte character.
size_t shiftJisBoundary(const char* text, size_t limit);
