#include "MailStamp.h"

#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

const char* const WEEKDAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Minutes east of UTC at `now`, from the two broken-down forms (no tm_gmtoff
// on Windows).
int offsetMinutes(const std::tm& local, const std::tm& utc) {
  int days = local.tm_yday - utc.tm_yday;
  if (local.tm_year != utc.tm_year)
    days = local.tm_year > utc.tm_year ? 1 : -1;  // across a new year
  return days * 1440 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
}

unsigned long processId() {
#if defined(_WIN32)
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

unsigned long long fineClock() {
#if defined(_WIN32)
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<unsigned long long>(counter.QuadPart);
#else
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<unsigned long long>(now.tv_sec) * 1000000000ull + now.tv_nsec;
#endif
}

}  // namespace

std::string MailStamp::formatDate(const std::tm& local, int offset) {
  char sign = offset < 0 ? '-' : '+';
  int magnitude = offset < 0 ? -offset : offset;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d",
                WEEKDAYS[(local.tm_wday % 7 + 7) % 7], local.tm_mday,
                MONTHS[(local.tm_mon % 12 + 12) % 12], local.tm_year + 1900, local.tm_hour,
                local.tm_min, local.tm_sec, sign, magnitude / 60, magnitude % 60);
  return text;
}

std::string MailStamp::date() {
  std::time_t now = std::time(nullptr);
  std::tm local = *std::localtime(&now);
  std::tm utc = *std::gmtime(&now);
  return formatDate(local, offsetMinutes(local, utc));
}

std::string MailStamp::messageId(const char* fromAddress) {
  // Time, process and a count within the process make it unique; the fine
  // clock keeps two machines with the same sender apart in practice.
  static unsigned long sequence = 0;
  ++sequence;
  std::time_t now = std::time(nullptr);
  std::tm utc = *std::gmtime(&now);
  const char* at = std::strchr(fromAddress, '@');
  std::string domain = at != nullptr && at[1] != '\0' ? at + 1 : "localhost";
  char left[96];
  std::snprintf(left, sizeof left, "%04d%02d%02d%02d%02d%02d.%lx.%lx.%llx", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, processId(),
                sequence, fineClock() & 0xffffffffffull);
  return "<" + std::string(left) + "@" + domain + ">";
}
