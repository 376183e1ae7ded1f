#pragma once

#include "platform/LocalTime.h"
#include "platform/Lock.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

class Clock;

// Longest line the log writes, CR LF included; longer messages are cut.
constexpr size_t LogLineLimit = 2000;

// The program's log file "zendrik.log": one handle, the level lines are
// judged against and the clock that stamps them. Failures are silent: a log
// that cannot be opened or written never stops the program. The window's
// thread and the worker both write: each line is one write at the end of
// the file, under a lock. Only writeAt, with a level the caller copied, is
// for the worker; write reads the window's settings.
class ActivityLog {
 public:
#ifdef _WIN32
  using Handle = void*;  // HANDLE
#else
  using Handle = int;  // file descriptor
#endif

  explicit ActivityLog(const Clock& clock);
  ~ActivityLog();
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;

  // Opens the file (a UTF-8 path) for appending (created when missing,
  // shared for reading); false when it cannot be opened. Closes an earlier one first.
  bool open(const char* path);
  void close();
  bool isOpen() const;

  // The configured level lives in the server settings; the log reads it at
  // every write, so a changed setting counts from the next line on. Null: 0.
  void followLevel(const int* level) { level_ = level; }
  bool follows(const int* level) const { return level_ == level; }
  int level() const { return level_ ? *level_ : 0; }

  // Appends one line when the configured level >= messageLevel. The format
  // takes wsprintf-style arguments.
  void write(int messageLevel, const char* format, ...);
  // The same against a level the caller gives (a test send logs at 1
  // whatever the settings say); signed, so -1 writes nothing.
  void writeAt(int configuredLevel, int messageLevel, const char* format, ...);

 private:
  void writeV(int configuredLevel, int messageLevel, const char* format, va_list args);

  const Clock& clock_;
  Lock lock_;
  Handle handle_;
  const int* level_ = nullptr;
};

// The line the log writes: "YYYY/MM/DD hh:mm:ss message\r\n", at most
// LogLineLimit bytes.
std::string formatLogLine(const LocalTime& time, const char* format, ...);
std::string formatLogLineV(const LocalTime& time, const char* format, va_list args);
