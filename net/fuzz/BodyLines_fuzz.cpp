// Breaking body lines: every wire line within the limit, nothing lost.
#include "SmtpLineBreaker.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Repeat the input so that lines get long enough to break.
  std::string text;
  size_t repeat = size > 0 ? data[0] % 64 + 1 : 1;
  for (size_t i = 0; i < repeat; ++i) text.append(reinterpret_cast<const char*>(data), size);
  for (char& c : text)
    if (c == '\n') c = ' ';

  std::vector<std::string> lines;
  SmtpLineBreaker::breakLine(text.data(), text.size(), lines);
  size_t payload = 0;
  for (const std::string& line : lines) {
    if (line.size() < 2 || line.size() - 2 > SmtpLineBreaker::MAX_LINE) __builtin_trap();
    if (line.compare(line.size() - 2, 2, "\r\n") != 0 || line.find('\n') != line.size() - 1)
      __builtin_trap();
    payload += line.size() - 2;
  }
  if (payload < text.size()) __builtin_trap();
  return 0;
}
