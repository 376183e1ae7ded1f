// base64 (RFC 2045 alphabet, "=" padding, no line breaks) and the "B"
// encoded word of a mail header.
#include "brannet.h"

#include <cstring>

#include "Base64PairTable.h"

namespace {

constexpr const char* ALPHABET = BASE64_ALPHABET;
constexpr const Base64PairTable& PAIRS = BASE64_PAIRS;

// "=" and every byte outside the alphabet count as 0.
struct ValueTable {
  unsigned char values[256] = {};
  constexpr ValueTable() {
    for (int i = 0; i < 64; ++i)
      values[static_cast<unsigned char>(ALPHABET[i])] = static_cast<unsigned char>(i);
  }
};
constexpr ValueTable VALUES;

char* encode(const unsigned char* in, char* out) {
  for (;;) {
    unsigned a = in[0];
    if (a == 0) break;
    unsigned b = in[1];
    if (b == 0) {
      out[0] = ALPHABET[a >> 2];
      out[1] = ALPHABET[(a & 3) << 4];
      out[2] = '=';
      out[3] = '=';
      out += 4;
      break;
    }
    unsigned c = in[2];
    if (c == 0) {
      out[0] = ALPHABET[a >> 2];
      out[1] = ALPHABET[((a & 3) << 4) | (b >> 4)];
      out[2] = ALPHABET[(b & 15) << 2];
      out[3] = '=';
      out += 4;
      break;
    }
    unsigned group = (a << 16) | (b << 8) | c;
    std::memcpy(out, PAIRS.pairs[group >> 12], 2);
    std::memcpy(out + 2, PAIRS.pairs[group & 0xfff], 2);
    out += 4;
    in += 3;
  }
  *out = 0;
  return out;
}

}  // namespace

extern "C" void qorbase64_encode(const char* src, char* dst) {
  encode(reinterpret_cast<const unsigned char*>(src), dst);
}

extern "C" void qorbase64_decode(const char* src, char* dst) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
  unsigned char* out = reinterpret_cast<unsigned char*>(dst);
  const unsigned char* v = VALUES.values;
  while (in[0] != 0) {
    unsigned a = v[in[0]];
    // A group cut short by the terminator yields only the bytes its
    // characters fully give, which is what a buffer of 3 * n / 4 + 1 holds.
    if (in[1] == 0) break;
    unsigned b = v[in[1]];
    *out++ = static_cast<unsigned char>((a << 2) | (b >> 4));
    if (in[2] == 0) break;
    unsigned c = v[in[2]];
    *out++ = static_cast<unsigned char>((b << 4) | (c >> 2));
    if (in[3] == 0) break;
    unsigned d = v[in[3]];
    *out++ = static_cast<unsigned char>((c << 6) | d);
    in += 4;
  }
  *out = 0;
}

extern "C" void qorsmtp_base64_encode(const char* src, char* dst) {
  static const char PREFIX[] = "=?ISO-2022-JP?B?";
  std::memcpy(dst, PREFIX, sizeof PREFIX - 1);
  char* end = encode(reinterpret_cast<const unsigned char*>(src), dst + sizeof PREFIX - 1);
  std::memcpy(end, "?=", 3);
}
