/*
 * Finds the first EHLO line whose keyword after the four-octet code is SIZE, in any case, and
 * parses its decimal argument.
 */
#include "SmtpSizeLimit.h"

#include <cctype>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

uint64_t SmtpSizeLimit::fromEhlo(const std::vector<std::string>& lines) {
  // The first line names the server, not an extension.
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() < 8) continue;
    size_t at = 4;
    bool keyword = true;
    for (const char* k = "SIZE"; *k != '\0'; ++k, ++at)
      if (std::toupper(static_cast<unsigned char>(line[at])) != *k) keyword = false;
    // SIZEX and the like are other keywords; a bare SIZE reaches the digit check and yields 0.
    if (!keyword || (at < line.size() && !isSpace(line[at]))) continue;
    while (at < line.size() && isSpace(line[at])) ++at;
    uint64_t limit = 0;
    size_t digits = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at, ++digits) {
      const unsigned digit = static_cast<unsigned>(line[at] - '0');
      // Checked before multiplying: any number past UINT64_MAX yields 0.
      if (limit > (UINT64_MAX - digit) / 10) return 0;
      limit = limit * 10 + digit;
    }
    while (at < line.size() && isSpace(line[at])) ++at;
    if (digits == 0 || at != line.size()) return 0;
    return limit;
  }
  return 0;
}
