// The SMTP reply reader fed arbitrary bytes in arbitrary receive sizes,
// and the SIZE limit read from the lines of each reply as from an EHLO's.
#include "SmtpReplyReader.h"
#include "SmtpSizeLimit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The first bytes of the input choose the size of each receive.
class FuzzSource : public SmtpByteSource {
 public:
  FuzzSource(const uint8_t* sizes, size_t sizeCount, const uint8_t* data, size_t length,
             bool endless)
      : sizes(sizes), sizeCount(sizeCount), data(data), length(length), endless(endless) {}

  int receive(unsigned char* buffer, int size) override {
    if (endless && length > 0 && size > 0) {
      // A peer that never stops: the data again and again.
      for (int i = 0; i < size; ++i) buffer[i] = data[(offset + i) % length];
      offset += size;
      return size;
    }
    if (offset >= length || size <= 0) return 0;
    size_t want = sizeCount > 0 ? sizes[receives % sizeCount] % 64 + 1 : length;
    if (sizeCount > 0 && sizes[receives % sizeCount] == 0xff)
      want = 4096;  // now and then a receive that fills the buffer
    ++receives;
    size_t count = std::min({want, length - offset, static_cast<size_t>(size)});
    std::memcpy(buffer, data + offset, count);
    offset += count;
    return static_cast<int>(count);
  }

  size_t offset = 0;

 private:
  const uint8_t* sizes;
  size_t sizeCount;
  const uint8_t* data;
  size_t length;
  bool endless;
  size_t receives = 0;
};

// A limit must be a number some line beyond the first declares.
void checkSizeLimit(const std::vector<std::string>& lines) {
  const uint64_t limit = SmtpSizeLimit::fromEhlo(lines);
  if (limit == 0) return;
  const std::string digits = std::to_string(limit);
  for (size_t i = 1; i < lines.size(); ++i)
    if (lines[i].find(digits) != std::string::npos) return;
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t sizeCount = std::min<size_t>(data[0] % 8, size - 1);
  // Now and then an endless peer, in whole-buffer receives: only the
  // reader's limits end its replies.
  bool endless = (data[0] & 0xf8) == 0xf8 && sizeCount == 0;
  FuzzSource source(data + 1, sizeCount, data + 1 + sizeCount, size - 1 - sizeCount, endless);
  // Now and then with the lines, as EHLO's reply is read.
  const bool withLines = (data[0] & 0x08) != 0;
  SmtpReplyReader reader(source);
  std::vector<std::string> lines;
  // Several replies in a row, as a dialogue reads them.
  for (int i = 0; i < 16; ++i) {
    size_t before = source.offset;
    lines.clear();
    int code = withLines ? reader.readLines(lines) : reader.read();
    if (withLines) checkSizeLimit(lines);
    if (code >= 100 && code <= 999 && source.offset == before)
      __builtin_trap();  // a reply out of nothing
    if (source.offset - before > static_cast<size_t>(SmtpReplyReader::MAX_BYTES))
      __builtin_trap();  // a reply past its byte limit
    if (code == 0 && source.offset == before) break;
  }
  return 0;
}
