#pragma once

#include <cstdint>

#include "platform/LocalTime.h"

class ActivityLog;

// Keeps the runs from walking minutes twice, whatever the wall clock does:
// the latest minute examined (never behind the floor a journal left), the
// fallback for a `lastCheck` that cannot be used, and a clock moved forward
// while the program runs.
class ClockGuard {
 public:
  // A wall clock that ran this many minutes further than the tick count
  // between two runs, with no sleep between them, was moved forward (more
  // than a change of summer time).
  static constexpr int64_t JumpMinutes = 120;

  explicit ClockGuard(ActivityLog& log) : log_(log) {}

  // The latest minute examined before this start, from the journal: no run
  // walks it or any minute before it again. Ignored when not a valid time.
  void setFloor(const LocalTime& examined);

  // Tells whether the clock moved forward since the latest trusted run;
  // true when this run must examine nothing (`lastCheck` then goes to
  // `now`). When a moved clock comes back to about the real time,
  // `lastCheck` goes back to the last real minute examined.
  bool movedForward(const LocalTime& now, uint64_t ticks, LocalTime& lastCheck);
  bool jumped() const { return jumped_; }
  // Time slept is no clock moved: the next run sets a new reference.
  void forgetReference() { haveReference_ = false; }

  // What a run up to `now` (a valid time) examines, given the stored
  // `lastCheck` and the scan mode: `any` false when nothing (the clock went
  // back to an earlier day, or is still behind the latest minute examined).
  struct Span {
    bool any = false;
    LocalTime from{};
    unsigned mode = 0;
  };
  Span spanTo(const LocalTime& now, const LocalTime& lastCheck, unsigned mode);
  // The run examined every minute up to `now`.
  void examinedUpTo(const LocalTime& now);

  bool haveExamined() const { return haveExamined_; }
  const LocalTime& examined() const { return examined_; }
  // `lastCheck` as it may be stored: never behind the latest minute examined,
  // so a start with the clock set back does not walk those minutes again.
  LocalTime storable(const LocalTime& lastCheck) const;

 private:
  ActivityLog& log_;
  // The latest minute examined since this object was made, starting from
  // the first valid `lastCheck` it saw; only ever moves forward.
  bool haveExamined_ = false;
  LocalTime examined_{};
  bool haveFloor_ = false;
  LocalTime floor_{};
  // The wall clock and the tick count at the latest run the clock was
  // trusted; none after a start or a resume.
  bool haveReference_ = false;
  LocalTime referenceWall_{};
  uint64_t referenceTicks_ = 0;
  bool jumped_ = false;
};
