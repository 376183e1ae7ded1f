/*
 * Appends one timestamped text line per call to a log file, skipping messages whose level is above
 * the configured one. writeLog reads the time from the clock given to setLogClock, or from a
 * SystemClock when none is set. It builds the line with formatLogLineV and then appends it through
 * the platform's file calls. openLog and closeLog wrap opening and closing the platform handle.
 */
#include "ActivityLog.h"

#include "Clock.h"
#include "ShiftJis.h"
#include "SystemClock.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Shared by every writeLog call; null means each call reads a SystemClock of its own.
const Clock* logClock = nullptr;

}  // namespace

void setLogClock(const Clock* clock) { logClock = clock; }

std::string formatLogLineV(const LocalTime& time, const char* format, va_list args) {
  char buffer[LogLineLimit];
  const int prefix = std::snprintf(buffer, sizeof buffer, "%4d/%02d/%02d %02d:%02d:%02d ", time.year,
                                   time.month, time.day, time.hour, time.minute, time.second);
  // Room for the message, keeping two bytes for CR LF and one for the NUL.
  const size_t room = sizeof buffer - static_cast<size_t>(prefix) - 2;
  const int wanted = std::vsnprintf(buffer + prefix, room, format, args);
  size_t message = 0;
  // A result of zero or below (an empty message or a format error) leaves only the timestamp
  // prefix.
  if (wanted > 0) {
    message = static_cast<size_t>(wanted) < room ? static_cast<size_t>(wanted)
                                                  : shiftJisBoundary(buffer + prefix, room - 1);
  }
  // Built from the counted length, so the NUL that vsnprintf wrote is not copied.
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

void writeLog(LogHandle handle, int configuredLevel, int messageLevel, const char* format, ...) {
  // Filtering comes first, so a skipped message neither reads the clock nor formats anything.
  if (configuredLevel < messageLevel) return;
  const SystemClock systemClock;
  const LocalTime time = (logClock ? logClock : &systemClock)->now();
  va_list args;
  va_start(args, format);
  const std::string line = formatLogLineV(time, format, args);
  va_end(args);
  if (handle == InvalidLogHandle) return;
#ifdef _WIN32
  // The handle is not opened in append mode, so each write first seeks to the end.
  SetFilePointer(handle, 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
#else
  // The result is ignored, so a failed or short write goes unnoticed.
  const ssize_t written = ::write(handle, line.data(), line.size());
  (void)written;
#endif
}

LogHandle openLog(const char* path) {
#ifdef _WIN32
  HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  // Starts at the end so the first write appends instead of overwriting.
  if (handle != INVALID_HANDLE_VALUE) SetFilePointer(handle, 0, nullptr, FILE_END);
  return handle;
#else
  // O_APPEND makes every write land at the current end of the file.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  return fd < 0 ? InvalidLogHandle : fd;
#endif
}

void closeLog(LogHandle handle) {
  if (handle == InvalidLogHandle) return;
#ifdef _WIN32
  CloseHandle(handle);
#else
  ::close(handle);
#endif
}
