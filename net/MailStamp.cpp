/*
 * Builds the Date and Message-ID header values of a mail. date takes the local time and its zone
 * offset from localNow and hands both to formatDate, which writes English day and month names
 * whatever the locale. messageId joins the UTC time, the process id, a per-process counter and a
 * fine clock reading with the sender's domain.
 */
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

// Windows' local time and its zone, the time the scheduler and the log read
// too; the C runtime's localtime follows TZ its own way and may disagree.
void localNow(std::tm& local, int& offsetMinutes) {
#if defined(_WIN32)
  TIME_ZONE_INFORMATION zone;
  DWORD which = GetTimeZoneInformation(&zone);
  SYSTEMTIME now;
  GetLocalTime(&now);
  long bias = zone.Bias;
  // Bias counts minutes west of UTC, so the offset east is its negation: a Bias of -540 with no
  // daylight saving gives +540, written +0900.
  if (which == TIME_ZONE_ID_DAYLIGHT)
    bias += zone.DaylightBias;
  else if (which == TIME_ZONE_ID_STANDARD)
    bias += zone.StandardBias;
  offsetMinutes = static_cast<int>(-bias);
  // Zeroed first so that the fields not set below, such as tm_yday, hold no garbage.
  local = std::tm();
  local.tm_year = now.wYear - 1900;
  local.tm_mon = now.wMonth - 1;
  local.tm_mday = now.wDay;
  local.tm_wday = now.wDayOfWeek;
  local.tm_hour = now.wHour;
  local.tm_min = now.wMinute;
  local.tm_sec = now.wSecond;
#else
  std::time_t now = std::time(nullptr);
  localtime_r(&now, &local);
  offsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
#endif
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
  // The sign is split off so that hours and minutes print non-negative: -330 gives '-' with 05 and
  // 30, "-0530".
  char sign = offset < 0 ? '-' : '+';
  int magnitude = offset < 0 ? -offset : offset;
  char text[64];
  // The double modulo keeps each index inside its table even for a negative field: a tm_mon of -1
  // gives (-1 % 12 + 12) % 12 = 11, "Dec".
  std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d",
                WEEKDAYS[(local.tm_wday % 7 + 7) % 7], local.tm_mday,
                MONTHS[(local.tm_mon % 12 + 12) % 12], local.tm_year + 1900, local.tm_hour,
                local.tm_min, local.tm_sec, sign, magnitude / 60, magnitude % 60);
  return text;
}

std::string MailStamp::date() {
  std::tm local;
  int offset = 0;
  localNow(local, offset);
  return formatDate(local, offset);
}

std::string MailStamp::messageId(const char* fromAddress) {
  // Time, process and a count within the process make it unique; the fine
  // clock keeps two machines with the same sender apart in practice.
  static unsigned long sequence = 0;
  // The counter tells apart calls made by one process within the same second.
  ++sequence;
  std::time_t now = std::time(nullptr);
  std::tm utc = *std::gmtime(&now);
  const char* at = std::strchr(fromAddress, '@');
  // With no "@", or nothing after it, the domain is "localhost".
  std::string domain = at != nullptr && at[1] != '\0' ? at + 1 : "localhost";
  char left[96];
  // The clock is cut to 40 bits; at most 14 digits, 16 + 16 + 10 hex digits and three dots come to
  // 59 characters, well inside left.
  std::snprintf(left, sizeof left, "%04d%02d%02d%02d%02d%02d.%lx.%lx.%llx", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, processId(),
                sequence, fineClock() & 0xffffffffffull);
  return "<" + std::string(left) + "@" + domain + ">";
}
