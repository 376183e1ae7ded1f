#pragma once
#include "brannet.h"

#include <string>
#include <vector>

// A To, Cc or Bcc field as the user types it: addresses separated by ","
// or ";", blanks around each ignored, empty pieces skipped.
class BRANNET_API SmtpAddressList {
 public:
  // The addresses in the order written; null or blank gives none.
  static void split(const char* field, std::vector<std::string>& addresses);
  // The header value: a field without separators as it stands (what every
  // mail has always carried), else its addresses joined by ", ". CR and LF
  // become spaces.
  static std::string headerValue(const char* field);
};
