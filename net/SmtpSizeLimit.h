#pragma once
#include "brannet.h"

#include <cstdint>
#include <string>
#include <vector>

// The largest message a server takes, as its EHLO reply declares it with
// the SIZE extension (RFC 1870): "250-SIZE 35882577".
class BRANNET_API SmtpSizeLimit {
 public:
  // The limit in bytes; 0 when the lines (code included, the first naming
  // the server) declare none, declare 0 (no limit), or a value that is no
  // decimal number. A number past 64 bits counts as no limit either.
  static uint64_t fromEhlo(const std::vector<std::string>& ehloLines);
};
