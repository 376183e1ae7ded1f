#pragma once
// The base64 alphabet (RFC 2045, "+" and "/") and, for speed, its
// characters two at a time: one table load per 12 input bits.

constexpr char BASE64_ALPHABET[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct Base64PairTable {
  char pairs[4096][2] = {};
  constexpr Base64PairTable() {
    for (int i = 0; i < 4096; ++i) {
      pairs[i][0] = BASE64_ALPHABET[i >> 6];
      pairs[i][1] = BASE64_ALPHABET[i & 63];
    }
  }
};

inline constexpr Base64PairTable BASE64_PAIRS;
