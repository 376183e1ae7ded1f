#pragma once
#include "brannet.h"

#include <string>

// UTF-8 to Windows' Shift_JIS (code page 932), through the system's own
// converter: WideCharToMultiByte on Windows, iconv's CP932 elsewhere (the
// native tests and fuzzers). They differ on a few characters Windows maps
// only by best fit: glibc writes WAVE DASH U+301C as 0x8160, Windows does
// not convert it. SmtpFileHeader names such a file in UTF-8 either way.
class BRANNET_API CodePage932 {
 public:
  // The text in code page 932; false (and sjis undefined) when the UTF-8
  // is malformed or a character has no code there.
  static bool fromUtf8(const std::string& utf8, std::string& sjis);
};
