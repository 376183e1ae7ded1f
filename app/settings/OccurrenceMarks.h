#pragma once

#include <cstdint>
#include <vector>

// Occurrences the user settled one by one in the plan window: not to be
// sent (skipped), or already sent ahead of their time (sent early). The
// scheduler, the next-send search and the plan pass over both. Kept in the
// save file's extension section per setting until a day after the
// occurrence passed.
//
// A mark names an occurrence as it goes: the day it is sent on and its send
// time, which for one moved by its holiday rule is the business day it
// moved to, not the day it was due (the scheduler's mails carry that day
// too). Two send times of a setting at the same minute are one occurrence.
class OccurrenceMarks {
 public:
  static constexpr int SlotCount = 20;  // the save file's settings
  enum Kind : uint8_t { Skipped = 1, SentEarly = 2 };
  struct Mark {
    int slot = 0;      // 0..19
    int32_t date = 0;  // yyyymmdd of the occurrence as it goes
    int32_t time = 0;  // hhmm
    Kind kind = Skipped;
    bool operator==(const Mark& other) const {
      return slot == other.slot && date == other.date && time == other.time && kind == other.kind;
    }
  };

  // The mark of that occurrence, or null.
  const Mark* find(int slot, int32_t date, int32_t time) const;
  // Sets (replaces) the mark of its occurrence. A mark of no slot, of no
  // time of day or of a kind not known here is not kept.
  void set(const Mark& mark);
  // Takes the mark of that occurrence away; false when there was none.
  bool clear(int slot, int32_t date, int32_t time);
  // Drops the marks of occurrences more than a day before `today` (yyyymmdd).
  void prune(int32_t today);

  static bool isTimeOfDay(int32_t hhmm) { return hhmm >= 0 && hhmm / 100 < 24 && hhmm % 100 < 60; }

  bool empty() const { return marks_.empty(); }
  // In the order of slot, date and time.
  const std::vector<Mark>& all() const { return marks_; }
  bool operator==(const OccurrenceMarks& other) const { return marks_ == other.marks_; }

 private:
  // Sorted, so that the same marks are always saved as the same bytes.
  std::vector<Mark> marks_;
};
