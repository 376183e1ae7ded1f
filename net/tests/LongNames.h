#pragma once
// File names of a given length in characters, for the tests of long names.
#include <string>

// `characters` UTF-8 characters taken from text over and over, then `end`.
inline std::string repeatedName(const std::string& text, size_t characters,
                                const std::string& end) {
  std::string name;
  size_t count = 0;
  for (size_t i = 0; count < characters; ++count) {
    size_t length = 1;
    while (i + length < text.size() &&
           (static_cast<unsigned char>(text[i + length]) & 0xc0) == 0x80)
      ++length;
    name.append(text, i, length);
    i = (i + length) % text.size();
  }
  return name + end;
}
