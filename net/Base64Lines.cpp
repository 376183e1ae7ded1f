/*
 * Encodes bytes as base64 lines for a MIME body: append sizes the string once with encodedSize,
 * writes each full 57-byte line through encodeGroups, which takes two characters from the pair
 * table per 12 input bits, and ends a short last line with "=" padding. Every line, the last one
 * included, ends CR LF, so pieces whose lengths are multiples of LINE_BYTES can be appended one
 * after another.
 */
#include "Base64Lines.h"

#include <cstring>

#include "Base64PairTable.h"

namespace {

constexpr const char* ALPHABET = BASE64_ALPHABET;
constexpr const Base64PairTable& PAIRS = BASE64_PAIRS;

char* encodeGroups(const unsigned char* in, size_t groups, char* out) {
  for (size_t g = 0; g < groups; ++g, in += 3, out += 4) {
    const unsigned group = (unsigned(in[0]) << 16) | (unsigned(in[1]) << 8) | in[2];
    std::memcpy(out, PAIRS.pairs[group >> 12], 2);
    std::memcpy(out + 2, PAIRS.pairs[group & 0xfff], 2);
  }
  return out;
}

}  // namespace

void Base64Lines::append(const unsigned char* data, size_t length, std::string& out) {
  const size_t start = out.size();
  out.resize(start + static_cast<size_t>(encodedSize(length)));
  char* p = &out[start];
  size_t left = length;
  while (left >= LINE_BYTES) {
    p = encodeGroups(data, LINE_BYTES / 3, p);
    *p++ = '\r';
    *p++ = '\n';
    data += LINE_BYTES;
    left -= LINE_BYTES;
  }
  // An empty input, or one that is an exact multiple of LINE_BYTES, ends here with no extra line.
  if (left == 0) return;
  p = encodeGroups(data, left / 3, p);
  data += left / 3 * 3;
  const size_t rest = left % 3;
  if (rest > 0) {
    const unsigned a = data[0];
    const unsigned b = rest > 1 ? data[1] : 0;
    *p++ = ALPHABET[a >> 2];
    *p++ = ALPHABET[((a & 3) << 4) | (b >> 4)];
    *p++ = rest > 1 ? ALPHABET[(b & 15) << 2] : '=';
    *p++ = '=';
  }
  *p++ = '\r';
  *p++ = '\n';
}

uint64_t Base64Lines::encodedSize(uint64_t length) {
  // Example: 58 bytes give (58 + 2) / 3 * 4 = 80 characters on (58 + 56) / 57 = 2 lines, so 80 + 2
  // * 2 = 84.
  const uint64_t characters = (length + 2) / 3 * 4;
  const uint64_t lines = (length + LINE_BYTES - 1) / LINE_BYTES;
  return characters + 2 * lines;
}
