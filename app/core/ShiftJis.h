#pragma once

#include <cstddef>

// Character boundaries in the program's Shift_JIS text.

// A lead byte: the byte after it belongs to the same character.
bool isShiftJisLeadByte(unsigned char c);

// The length of the longest prefix of text[0, limit) that does not end
// inside a double-byte character.
size_t shiftJisBoundary(const char* text, size_t limit);
