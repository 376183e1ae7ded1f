#pragma once
#include "brannet.h"

#include <cstddef>
#include <cstdint>
#include <string>

// base64 of a file's bytes as a MIME body: lines of LINE_LENGTH characters,
// each ending CR LF, the last one shorter. A file goes through in pieces
// of whole lines (a multiple of LINE_BYTES), its last piece of any length.
class BRANNET_API Base64Lines {
 public:
  enum { LINE_LENGTH = 76, LINE_BYTES = 57 };

  // Appends the lines of `length` bytes to out.
  static void append(const unsigned char* data, size_t length, std::string& out);
  // The size of all lines of `length` bytes, CR LF included.
  static uint64_t encodedSize(uint64_t length);
};
