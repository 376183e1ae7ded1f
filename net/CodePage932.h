#pragma once
#include "brannet.h"

#include <string>

// UTF-8 to Windows' Shift_JIS (code page 932), through the system's own
// converter: WideCharToMultiByte on Windows, iconv's CP932 elsewhere (the
// native tests and fuzzers). The two agree on every character the test
// names use; they may differ on the few that Windows maps only by best fit
// (WAVE DASH U+301C, for one), which both report here as not converting.
class BRANNET_API CodePage932 {
 public:
  // The text in code page 932; false (and sjis undefined) when the UTF-8
  // is malformed or a character has no code there.
  static bool fromUtf8(const std::string& utf8, std::string& sjis);
};
