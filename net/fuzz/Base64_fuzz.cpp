// base64 decoding of arbitrary text, and encoding round trips, with buffers
// of exactly the documented sizes.
#include "brannet.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The copy and the appended NUL make a C string; strlen stops at the first zero byte, so n counts
// only the bytes the encoders see.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  size_t n = std::strlen(text.data());

  std::vector<char> decoded(3 * n / 4 + 1);
  qorbase64_decode(text.data(), decoded.data());

  std::vector<char> encoded(4 * ((n + 2) / 3) + 1);
  qorbase64_encode(text.data(), encoded.data());
  // The encoding must be exactly 4 * ceil(n / 3) characters long, and decoding it into its
  // documented buffer must return the first n input bytes.
  if (std::strlen(encoded.data()) != 4 * ((n + 2) / 3)) __builtin_trap();
  std::vector<char> again(3 * (encoded.size() - 1) / 4 + 1);
  qorbase64_decode(encoded.data(), again.data());
  if (std::memcmp(again.data(), text.data(), n) != 0) __builtin_trap();

  std::vector<char> word(4 * ((n + 2) / 3) + 19);
  qorsmtp_base64_encode(text.data(), word.data());
  return 0;
}
