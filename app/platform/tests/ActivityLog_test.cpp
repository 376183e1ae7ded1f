/*
 * Checks formatLogLine's layout and its cut at LogLineLimit. Then it tests ActivityLog against
 * real files: appending, level filtering by a fixed or a followed level, stamping from the given
 * clock, a log held elsewhere, and two threads writing at once. Each file test removes its file
 * before and after.
 */
#include "platform/ActivityLog.h"

#include "platform/SystemClock.h"
#include "testing/ManualClock.h"
#include "testing/TestThread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

std::string contents(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fields in LocalTime's order: 2005-06-01, dayOfWeek 3, at 09:30:00.000.
const LocalTime June1st{2005, 6, 3, 1, 9, 30, 0, 0};

}  // namespace

TEST(ActivityLog, LineFormat) {
  EXPECT_EQ(formatLogLine(June1st, "timer start"), "2005/06/01 09:30:00 timer start\r\n");
  EXPECT_EQ(formatLogLine(June1st, "send mail timer: %s: i=%d,j=%d", "2005/06/01 09:30", 3, 0),
            "2005/06/01 09:30:00 send mail timer: 2005/06/01 09:30: i=3,j=0\r\n");
  // Year 999 is padded to four places with a space, and an empty message still leaves the space
  // after the time.
  EXPECT_EQ(formatLogLine(LocalTime{999, 12, 0, 31, 23, 59, 58, 999}, "%s", ""),
            " 999/12/31 23:59:58 \r\n");
}

TEST(ActivityLog, LongMessagesAreCutToTheLineBuffer) {
  const std::string prefix = "2005/06/01 09:30:00 ";
  const struct {
    const char* what;
    std::string message;
    size_t unit;  // bytes per character
  } cases[] = {
      {"single-byte", std::string(5000, 'x'), 1},
      {"double-byte", std::string(5000, '\x82'), 2},  // 0x82 0x82 ... pairs
      {"double-byte, odd start", "a" + std::string(5000, '\x82'), 2},
  };
  for (const auto& c : cases) {
    const std::string line = formatLogLine(June1st, "%s", c.message.c_str());
    EXPECT_LE(line.size(), LogLineLimit) << c.what;
    // The whole line, CRLF included, stays within LogLineLimit and at most two bytes below it.
    EXPECT_GE(line.size(), LogLineLimit - 2) << c.what;
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << c.what;
    EXPECT_EQ(line.compare(0, prefix.size(), prefix), 0) << c.what;
    const std::string message = line.substr(prefix.size(), line.size() - prefix.size() - 2);
    EXPECT_EQ(message, c.message.substr(0, message.size())) << c.what;
    // A cut never splits a double-byte character.
    if (c.unit == 2) {
      // With the leading 'a' the pairs start one byte later, so that byte is taken off before the
      // parity check.
      EXPECT_EQ((message.size() - (c.message[0] == 'a')) % 2, 0u) << c.what;
    }
  }
  // A message that fits is kept whole.
  const std::string fits(LogLineLimit - prefix.size() - 3, 'y');
  EXPECT_EQ(formatLogLine(June1st, "%s", fits.c_str()), prefix + fits + "\r\n");
}

TEST(ActivityLog, AppendsLinesAtTheLevelsThatAllowThem) {
  const char* path = "activitylog_test.log";
  std::remove(path);
  {
    std::ofstream earlier(path, std::ios::binary);
    // Lines already in the file must survive, since open appends.
    earlier << "earlier\r\n";
  }
  ManualClock clock(June1st);
  ActivityLog log(clock);
  ASSERT_TRUE(log.open(path));

  const struct {
    int configured, message;
    bool written;
  } levels[] = {{0, 1, false}, {1, 1, true},   {1, 2, false},  {9, 6, true},
                {5, 6, false}, {-1, 1, false}, {-1, 0, false}, {-2, -3, true}};
  std::string expected = "earlier\r\n";
  for (const auto& l : levels) {
    log.writeAt(l.configured, l.message, "level %d of %d", l.message, l.configured);
    if (l.written) expected += formatLogLine(June1st, "level %d of %d", l.message, l.configured);
  }
  // Readers may open the log while it is held for writing.
  EXPECT_EQ(contents(path), expected);
  log.close();
  EXPECT_FALSE(log.isOpen());

  // No log: nothing happens, whatever the level.
  log.writeAt(9, 1, "lost %s", "line");
  // A second close leaves the file as it was.
  log.close();
  EXPECT_EQ(contents(path), expected);
  std::remove(path);
}

// The level is read at every write, so a changed setting counts at once;
// without a level to follow the log writes nothing above 0.
TEST(ActivityLog, WritesAgainstTheLevelItFollows) {
  const char* path = "activitylog_level_test.log";
  std::remove(path);
  ManualClock clock(June1st);
  ActivityLog log(clock);
  ASSERT_TRUE(log.open(path));
  // Before followLevel the level is 0, so a level-1 line is dropped.
  log.write(1, "unfollowed");
  int configured = 1;
  log.followLevel(&configured);
  const struct {
    int configured, message;
    bool written;
  } cases[] = {{1, 1, true}, {1, 2, false}, {0, 1, false},
               {9, 9, true}, {6, 6, true},  {6, 7, false}};
  std::string expected;
  for (const auto& c : cases) {
    // Changing the int alone, with no further call, moves the log's level.
    configured = c.configured;
    EXPECT_EQ(log.level(), c.configured);
    log.write(c.message, "message %d at %d", c.message, c.configured);
    if (c.written) expected += formatLogLine(June1st, "message %d at %d", c.message, c.configured);
  }
  log.followLevel(nullptr);
  // Following nullptr sets the level back to 0.
  EXPECT_EQ(log.level(), 0);
  log.write(1, "unfollowed");
  log.close();
  EXPECT_EQ(contents(path), expected);
  std::remove(path);
}

TEST(ActivityLog, StampsLinesWithTheClockItIsGiven) {
  const std::string line = formatLogLine(June1st, "x");
  const char* path = "activitylog_clock_test.log";
  std::remove(path);
  SystemClock system;
  ActivityLog log(system);
  ASSERT_TRUE(log.open(path));
  log.writeAt(1, 1, "x");
  log.close();
  const std::string written = contents(path);
  // A length equal to the fixed-time line shows the layout holds; the year, from SystemClock, is
  // not 2005.
  ASSERT_EQ(written.size(), line.size());
  EXPECT_NE(written.substr(0, 4), "2005");
  std::remove(path);
}

#ifdef _WIN32
#include <windows.h>

// Another process holding the log for writing: the program runs on, unlogged.
TEST(ActivityLog, LogHeldByAnotherWriterIsSilentlyUnavailable) {
  const char* path = "activitylog_held_test.log";
  // FILE_SHARE_READ only, so the log's open, which needs write access, is refused.
  HANDLE holder = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  ManualClock clock(June1st);
  ActivityLog log(clock);
  EXPECT_FALSE(log.open(path));
  log.writeAt(9, 1, "lost");
  log.close();
  CloseHandle(holder);
  EXPECT_EQ(contents(path), "");
  DeleteFileA(path);
}
#endif

// The window's thread and the worker write at once: every line arrives
// whole, none over another (a seek to the end and the write that follows
// belong together).
TEST(ActivityLog, LinesOfTwoThreadsNeverInterleave) {
  const char* path = "ActivityLog_threads.log";
  std::remove(path);
  ManualClock clock(June1st);
  int level = 9;
  {
    ActivityLog log(clock);
    ASSERT_TRUE(log.open(path));
    log.followLevel(&level);
    const int perThread = 2000;
    // Messages of 150 and 90 bytes, so two lines mixed together would match neither.
    const std::string worker(150, 'w');
    const std::string window(90, 'u');
    {
      TestThread other([&] {
        for (int i = 0; i < perThread; ++i) log.writeAt(9, 1, "%s", worker.c_str());
      });
      // Level 9 is followed, so both the worker's writeAt(9, 1) and this write(1) pass.
      for (int i = 0; i < perThread; ++i) log.write(1, "%s", window.c_str());
    }
    log.close();

    std::istringstream lines(contents(path));
    int workerLines = 0, windowLines = 0;
    for (std::string line; std::getline(lines, line);) {
      // getline splits at \n, so each line keeps its \r; the first 20 bytes are the timestamp and
      // its space.
      ASSERT_EQ(line.substr(0, 20), "2005/06/01 09:30:00 ");
      ASSERT_EQ(line.back(), '\r');
      const std::string message = line.substr(20, line.size() - 21);
      if (message == worker) {
        ++workerLines;
      } else {
        ASSERT_EQ(message, window);
        ++windowLines;
      }
    }
    // The counts show that no line was lost or split.
    EXPECT_EQ(workerLines, perThread);
    EXPECT_EQ(windowLines, perThread);
  }
  std::remove(path);
}
