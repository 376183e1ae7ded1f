/*
 * Writes time-stamped lines to an append-only log file that two threads share. formatLogLineV
 * builds each line within LogLineLimit and cuts a long message at a character boundary. write and
 * writeAt both lead to writeV, which filters by level, stamps the line from the clock and appends
 * it under the lock. While no file is open, writes are dropped.
 */
#include "platform/ActivityLog.h"

#include "platform/Clock.h"
#include "platform/ShiftJis.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include "platform/WideText.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// Equal to what CreateFileW returns on failure, so open can store the result directly.
ActivityLog::Handle const kClosed = INVALID_HANDLE_VALUE;
#else
// Equal to what ::open returns on failure.
constexpr ActivityLog::Handle kClosed = -1;
#endif

}  // namespace

std::string formatLogLineV(const LocalTime& time, const char* format, va_list args) {
  char buffer[LogLineLimit];
  const int prefix =
      std::snprintf(buffer, sizeof buffer, "%4d/%02d/%02d %02d:%02d:%02d ", time.year, time.month,
                    time.day, time.hour, time.minute, time.second);
  // Room for the message, keeping two bytes for CR LF and one for the NUL.
  const size_t room = sizeof buffer - static_cast<size_t>(prefix) - 2;
  // vsnprintf writes at most room - 1 bytes and a NUL, which keeps the last two bytes free; its
  // result is the full length the message would need.
  const int wanted = std::vsnprintf(buffer + prefix, room, format, args);
  size_t message = 0;
  if (wanted > 0) {
    // When the message was truncated, only room - 1 bytes are there, and a dangling lead byte is
    // dropped. For example, a 20-byte prefix gives room 1978, so a 3000-byte message keeps at most
    // 1977 bytes, and the line is at most 1999. A zero or negative result leaves only the prefix.
    message = static_cast<size_t>(wanted) < room ? static_cast<size_t>(wanted)
                                                 : shiftJisBoundary(buffer + prefix, room - 1);
  }
  // The line is taken by length, so it does not depend on where the NUL lies.
  std::string line(buffer, static_cast<size_t>(prefix) + message);
  line += "\r\n";
  return line;
}
std::string formatLogLine(const LocalTime& time, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = formatLogLineV(time, format, args);
  va_end(args);
  return line;
}

ActivityLog::ActivityLog(const Clock& clock) : clock_(clock), handle_(kClosed) {}

ActivityLog::~ActivityLog() { close(); }

bool ActivityLog::open(const char* path) {
  close();
#ifdef _WIN32
  handle_ = CreateFileW(WideText::fromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // OPEN_ALWAYS starts at offset 0, so the handle is moved to the end before anything is appended.
  if (handle_ != INVALID_HANDLE_VALUE) SetFilePointer(handle_, 0, nullptr, FILE_END);
#else
  // With O_APPEND each write lands at the current end without a separate seek.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  handle_ = fd < 0 ? kClosed : fd;
#endif
  return isOpen();
}

void ActivityLog::close() {
  if (!isOpen()) return;
#ifdef _WIN32
  CloseHandle(handle_);
#else
  ::close(handle_);
#endif
  handle_ = kClosed;
}

bool ActivityLog::isOpen() const { return handle_ != kClosed; }

void ActivityLog::write(int messageLevel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  writeV(level(), messageLevel, format, args);
  va_end(args);
}

void ActivityLog::writeAt(int configuredLevel, int messageLevel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  writeV(configuredLevel, messageLevel, format, args);
  va_end(args);
}

void ActivityLog::writeV(int configuredLevel, int messageLevel, const char* format, va_list args) {
  // The level check comes before formatting, so filtered lines cost nothing; formatting runs
  // outside the lock.
  if (configuredLevel < messageLevel || !isOpen()) return;
  const std::string line = formatLogLineV(clock_.now(), format, args);
  // The seek and the write belong together: another thread's line must not
  // land between them.
  LockHolder hold(lock_);
#ifdef _WIN32
  SetFilePointer(handle_, 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(handle_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
#else
  const ssize_t written = ::write(handle_, line.data(), line.size());
  (void)written;
#endif
}
