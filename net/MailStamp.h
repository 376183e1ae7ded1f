#pragma once
#include "brannet.h"

#include <ctime>
#include <string>

// The Date and Message-ID header values every mail carries.
class BRANNET_API MailStamp {
 public:
  // "Sat, 12 Dec 2026 21:36:00 +0900": local broken-down time and its
  // offset east of UTC in minutes; English names whatever the locale.
  static std::string formatDate(const std::tm& local, int offsetMinutes);
  // The machine's local time now, as formatDate writes it.
  static std::string date();
  // "<...@domain>", unique per call; the domain is the part of the sender
  // address behind its first "@" ("localhost" when there is none).
  static std::string messageId(const char* fromAddress);
};
