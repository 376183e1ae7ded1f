// The TLS record reassembly fed arbitrary bytes in arbitrary receive sizes:
// the records taken out, and what is left, are exactly the bytes fed.
#include "TlsRecordBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t sizeCount = std::min<size_t>(data[0] % 8 + 1, size - 1);
  const uint8_t* sizes = data + 1;
  const uint8_t* bytes = data + 1 + sizeCount;
  size_t length = size - 1 - sizeCount;

  TlsRecordBuffer buffer;
  std::string taken;
  size_t offset = 0;
  for (size_t receive = 0; offset < length; ++receive) {
    unsigned char* space = buffer.space();
    if (buffer.spaceSize() < TlsRecordBuffer::MAX_RECORD)
      __builtin_trap();  // a whole record must always fit
    size_t want = sizes[receive % sizeCount] * 97 % 20000 + 1;
    size_t count = std::min({want, length - offset, static_cast<size_t>(buffer.spaceSize())});
    std::memcpy(space, bytes + offset, count);
    buffer.filled(static_cast<int>(count));
    offset += count;

    int whole = buffer.wholeRecordsLength();
    int first = buffer.firstRecordLength();
    if (whole == TlsRecordBuffer::MALFORMED) {
      if (first != TlsRecordBuffer::MALFORMED) __builtin_trap();
      return 0;
    }
    if (whole > buffer.size() || (whole > 0 && first <= 0) || (first > 0 && whole < first))
      __builtin_trap();
    // Take the records one by one, sometimes handing the last one back.
    int taking = 0;
    while ((first = buffer.firstRecordLength()) > 0 && taking < whole) {
      if (first > TlsRecordBuffer::MAX_RECORD) __builtin_trap();
      std::string record(reinterpret_cast<const char*>(buffer.data()), first);
      buffer.consume(first);
      if (sizes[receive % sizeCount] & 1) {
        buffer.putBack(reinterpret_cast<const unsigned char*>(record.data()), first);
        break;
      }
      taken += record;
      taking += first;
    }
  }
  std::string rest(reinterpret_cast<const char*>(buffer.data()), buffer.size());
  if (taken + rest != std::string(reinterpret_cast<const char*>(bytes), length)) __builtin_trap();
  return 0;
}
