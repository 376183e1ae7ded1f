#pragma once

#include "LocalTime.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

class Clock;

#ifdef _WIN32
using LogHandle = void*;  // HANDLE
inline void* const InvalidLogHandle = reinterpret_cast<void*>(static_cast<intptr_t>(-1));
#else
using LogHandle = int;  // file descriptor
inline constexpr int InvalidLogHandle = -1;
#endif

// Longest line the log writes, CR LF included; longer messages are cut.
constexpr size_t LogLineLimit = 2000;

// Opens the log for appending (created when missing, shared for reading);
// InvalidLogHandle when it cannot be opened.
LogHandle openLog(const char* path);
void closeLog(LogHandle handle);

// Appends one line when configuredLevel >= messageLevel (signed: -1 writes
// nothing). The format takes wsprintf-style arguments. Failures are silent.
void writeLog(LogHandle handle, int configuredLevel, int messageLevel, const char* format, ...);

// The line writeLog writes: "YYYY/MM/DD hh:mm:ss message\r\n", at most
// LogLineLimit bytes.
std::string formatLogLine(const LocalTime& time, const char* format, ...);
std::string formatLogLineV(const LocalTime& time, const char* format, va_list args);

// The clock writeLog reads; null restores the system clock.
void setLogClock(const Clock* clock);
