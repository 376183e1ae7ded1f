/*
 * Keeps marks in a vector sorted by slot, date and time, and finds them by binary search using
 * before() as the order. set inserts at the found place, so the order holds without a sort, and
 * prune removes marks without reordering the rest.
 */
#include "settings/OccurrenceMarks.h"

#include <algorithm>

#include "pimbrel.h"

namespace {

bool before(const OccurrenceMarks::Mark& a, int slot, int32_t date, int32_t time) {
  if (a.slot != slot) return a.slot < slot;
  if (a.date != date) return a.date < date;
  return a.time < time;
}

int32_t dayBefore(int32_t date) {
  const int year = date / 10000;
  const int month = date / 100 % 100;
  const int day = date % 100;
  // 20261213 gives 20261212 and 20270101 gives 20261231; for day 1 of a later month, the day comes
  // from qorDayNumOfMonth of the month before.
  if (day > 1) return date - 1;
  if (month > 1) return year * 10000 + (month - 1) * 100 + qorDayNumOfMonth(year, month - 1);
  return (year - 1) * 10000 + 1231;
}

}  // namespace

const OccurrenceMarks::Mark* OccurrenceMarks::find(int slot, int32_t date, int32_t time) const {
  // The searched value 0 is ignored; the lambda compares each mark with the captured key.
  const auto at = std::lower_bound(marks_.begin(), marks_.end(), 0, [&](const Mark& mark, int) {
    return before(mark, slot, date, time);
  });
  if (at == marks_.end() || at->slot != slot || at->date != date || at->time != time)
    return nullptr;
  return &*at;
}

void OccurrenceMarks::set(const Mark& mark) {
  // A time of 1060 fails isTimeOfDay, since 60 is no minute, and the mark is dropped without
  // notice.
  if (mark.slot < 0 || mark.slot >= SlotCount || !isTimeOfDay(mark.time) ||
      (mark.kind != Skipped && mark.kind != SentEarly))
    return;
  const auto at = std::lower_bound(marks_.begin(), marks_.end(), 0, [&](const Mark& m, int) {
    return before(m, mark.slot, mark.date, mark.time);
  });
  // A mark for the same occurrence is replaced in place, so changing its kind keeps one entry.
  if (at != marks_.end() && at->slot == mark.slot && at->date == mark.date && at->time == mark.time)
    *at = mark;
  else
    marks_.insert(at, mark);
}

bool OccurrenceMarks::clear(int slot, int32_t date, int32_t time) {
  const Mark* mark = find(slot, date, time);
  if (!mark) return false;
  marks_.erase(marks_.begin() + (mark - marks_.data()));
  return true;
}

void OccurrenceMarks::prune(int32_t today) {
  // Yesterday's stay: a start whose last check cannot be used catches up
  // from the day before.
  const int32_t oldest = dayBefore(today);
  // With today at 20261213 the cutoff is 20261212: marks from 12/12 on stay, and those of 12/11
  // go.
  marks_.erase(std::remove_if(marks_.begin(), marks_.end(),
                              [oldest](const Mark& mark) { return mark.date < oldest; }),
               marks_.end());
}
