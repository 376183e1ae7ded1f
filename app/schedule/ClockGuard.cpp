#include "schedule/ClockGuard.h"

#include "platform/ActivityLog.h"
#include "schedule/DueScan.h"
#include "schedule/RetryPlan.h"
#include "schedule/ScheduleCalendar.h"

namespace {

uint32_t minutes(const LocalTime& time) { return ScheduleCalendar::dayMinutes(time); }
bool valid(const LocalTime& time) { return ScheduleCalendar::isValidTime(time); }

}  // namespace

void ClockGuard::setFloor(const LocalTime& examined) {
  if (!valid(examined)) return;
  floor_ = ScheduleCalendar::withWeekday(examined);
  haveFloor_ = true;
  if (!haveExamined_ || minutes(examined_) < minutes(floor_)) {
    examined_ = floor_;
    haveExamined_ = true;
  }
}

bool ClockGuard::movedForward(const LocalTime& now, uint64_t ticks, LocalTime& lastCheck) {
  if (!valid(now)) return false;
  if (haveReference_) {
    const int64_t wall = RetryPlan::minutesOf(now) - RetryPlan::minutesOf(referenceWall_);
    const int64_t passed = static_cast<int64_t>((ticks - referenceTicks_) / 60000u);
    if (!jumped_ && wall - passed > JumpMinutes) {
      log_.write(1, "clock moved: %4d/%02d/%02d %02d:%02d -> %4d/%02d/%02d %02d:%02d",
                 referenceWall_.year, referenceWall_.month, referenceWall_.day, referenceWall_.hour,
                 referenceWall_.minute, now.year, now.month, now.day, now.hour, now.minute);
      // Runs go on from the new time; the minutes examined stay where the
      // real time is, so that a clock put right goes on from there.
      jumped_ = true;
      lastCheck = now;
      return true;
    }
    if (jumped_ && wall - passed <= JumpMinutes) {
      // Back to about the real time: on from the last real minute examined.
      jumped_ = false;
      if (haveExamined_ && minutes(examined_) < minutes(now)) lastCheck = examined_;
    }
  }
  if (!jumped_) {
    haveReference_ = true;
    referenceWall_ = now;
    referenceTicks_ = ticks;
  }
  return false;
}

ClockGuard::Span ClockGuard::spanTo(const LocalTime& now, const LocalTime& lastCheck,
                                    unsigned mode) {
  LocalTime stored = lastCheck;
  bool storedIsValid = valid(stored);
  if (haveFloor_ && (!storedIsValid || minutes(stored) < minutes(floor_))) {
    stored = floor_;
    storedIsValid = true;
  }
  if (!haveExamined_ && storedIsValid) {
    examined_ = stored;
    haveExamined_ = true;
  }
  const uint32_t n = minutes(now);
  const uint32_t l = minutes(stored);
  const uint32_t perDay = ScheduleCalendar::MinutesPerDay;

  Span span;
  if (storedIsValid && n / perDay == l / perDay) {
    // Also after the clock went back within the day: the repeated minutes
    // are examined again.
    span = {true, stored, mode};
  } else if (!storedIsValid || l < n) {
    // A catch-up over days.
    LocalTime from = stored;
    unsigned fromMode = mode;
    if (!storedIsValid) {
      from = ScheduleCalendar::fallbackLastCheck(now);
      if (!valid(from)) {  // today is 2000-01-01
        from = now;
        from.hour = 0;
        from.minute = 0;
      }
      fromMode |= DueScan::LowerInclusive;
    }
    // A clock that was set back (a dead battery boots in 2000) and is then
    // corrected would walk every day since: the walk starts after the latest
    // minute already examined, and examines nothing while the clock is still
    // behind that minute.
    const uint32_t f = minutes(from);
    const uint32_t e = minutes(examined_);
    if (!haveExamined_ || f > e || (f == e && !(fromMode & DueScan::LowerInclusive)))
      span = {true, from, fromMode};
    else if (e < n)
      span = {true, examined_, mode};
  }
  // Otherwise the clock went back to an earlier day: nothing is examined.
  return span;
}

void ClockGuard::examinedUpTo(const LocalTime& now) {
  if (!jumped_ && (!haveExamined_ || minutes(examined_) < minutes(now))) {
    examined_ = now;
    haveExamined_ = true;
  }
}

LocalTime ClockGuard::storable(const LocalTime& lastCheck) const {
  if (haveExamined_ && (!valid(lastCheck) || minutes(lastCheck) < minutes(examined_)))
    return examined_;
  return lastCheck;
}
