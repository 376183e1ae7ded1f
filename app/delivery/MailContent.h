#pragma once

#include <string>
#include <vector>

// What one attempt sends besides the setting's addresses, with the dates in
// the text filled in for its occurrence.
struct MailContent {
  std::string subject;                   // Shift_JIS, may be longer than the record's field
  std::string body;                      // Shift_JIS
  std::vector<std::string> attachments;  // UTF-8 paths
};
