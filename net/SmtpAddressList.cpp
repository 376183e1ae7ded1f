/*
 * Splits a typed recipient field at each comma or semicolon into trimmed, non-empty addresses, and
 * builds the header value from that same split, turning CR and LF into spaces.
 */
#include "SmtpAddressList.h"

#include <cstring>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void SmtpAddressList::split(const char* field, std::vector<std::string>& addresses) {
  addresses.clear();
  if (field == nullptr) return;
  const char* p = field;
  for (;;) {
    // strcspn stops at the next separator or at the terminating NUL, so the last piece needs no
    // special case.
    const char* end = p + std::strcspn(p, ",;");
    const char* first = p;
    const char* last = end;
    while (first < last && isBlank(*first)) ++first;
    while (last > first && isBlank(last[-1])) --last;
    // Pieces that are empty after trimming, as between ";;" or after a trailing ",", add nothing.
    if (last > first) addresses.emplace_back(first, last);
    if (*end == '\0') break;
    p = end + 1;
  }
}

std::string SmtpAddressList::headerValue(const char* field) {
  std::string value;
  if (field == nullptr) return value;
  if (std::strpbrk(field, ",;") == nullptr) {
    value = field;
  } else {
    std::vector<std::string> addresses;
    split(field, addresses);
    for (const std::string& address : addresses) {
      if (!value.empty()) value += ", ";
      value += address;
    }
  }
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';
  return value;
}
