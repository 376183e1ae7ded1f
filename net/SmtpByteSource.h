#pragma once
#include "brannet.h"

// Where the reply reader gets its bytes: the connection in the library,
// scripted chunks in tests and fuzzers.
class BRANNET_API SmtpByteSource {
 public:
  virtual ~SmtpByteSource() = default;
  // Up to size bytes into buffer; the count, or 0 or less when nothing
  // more will come (peer closed, error, time-out).
  virtual int receive(unsigned char* buffer, int size) = 0;
};
