// Both Japanese converters on arbitrary text, with buffers of exactly the
// documented worst-case sizes (ASan catches a byte written past them). The
// Shift_JIS converter must write what it wrote before IBM extension
// characters got their equivalents, once those are put in their place.
#include "brannet.h"

#include "../tests/PreviousJisConverter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

#include "IbmExtensionTable.inc"

// The text with each IBM extension character (FA40-FC4B) replaced by its
// equivalent, stepping over characters as the converter does.
std::vector<unsigned char> withEquivalents(std::vector<unsigned char> text) {
  for (size_t i = 0; text[i] != 0;) {
    unsigned lead = text[i], trail = text[i + 1];
    bool isLead = (lead >= 0x81 && lead <= 0x9f) || (lead >= 0xe0 && lead <= 0xfc);
    if (!isLead || trail == 0) {
      ++i;
      continue;
    }
    bool isTrail = (trail >= 0x40 && trail <= 0x7e) || (trail >= 0x80 && trail <= 0xfc);
    unsigned index = (lead - 0xfa) * 188 + trail - 0x40 - (trail >= 0x80);
    if (lead >= 0xfa && isTrail && index < sizeof IBM_EXTENSION_EQUIVALENT / 2) {
      text[i] = static_cast<unsigned char>(IBM_EXTENSION_EQUIVALENT[index] >> 8);
      text[i + 1] = static_cast<unsigned char>(IBM_EXTENSION_EQUIVALENT[index]);
    }
    i += 2;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> text(data, data + size);
  text.push_back(0);
  size_t n = std::strlen(reinterpret_cast<const char*>(text.data()));

  std::vector<unsigned char> jis(4 * n + 1);
  qornkf_sjis2jis(text.data(), jis.data());
  size_t m = std::strlen(reinterpret_cast<const char*>(jis.data()));

  // Output always ends in ASCII mode (unless the input brought escapes).
  const unsigned char* lastEscape = nullptr;
  bool inputHasEscape = std::memchr(text.data(), 0x1b, n) != nullptr;
  for (size_t i = 0; i + 2 < m; ++i)
    if (jis[i] == 0x1b && jis[i + 2] == 'B' && (jis[i + 1] == '$' || jis[i + 1] == '('))
      lastEscape = &jis[i];
  if (!inputHasEscape && lastEscape != nullptr && lastEscape[1] == '$') __builtin_trap();

  std::vector<unsigned char> before(4 * n + 1);
  previous_converter::previousSjisToJis(withEquivalents(text).data(), before.data());
  if (std::strcmp(reinterpret_cast<const char*>(before.data()),
                  reinterpret_cast<const char*>(jis.data())) != 0)
    __builtin_trap();

  std::vector<unsigned char> back(2 * m + 1);
  qornkf_jis2sjis(jis.data(), back.data());

  std::vector<unsigned char> direct(2 * n + 1);
  qornkf_jis2sjis(text.data(), direct.data());
  return 0;
}
