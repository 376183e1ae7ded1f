#include "settings/OccurrenceMarks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Mark = OccurrenceMarks::Mark;

Mark skipped(int slot, int32_t date, int32_t time) {
  return {slot, date, time, OccurrenceMarks::Skipped};
}

Mark early(int slot, int32_t date, int32_t time) {
  return {slot, date, time, OccurrenceMarks::SentEarly};
}

OccurrenceMarks marksOf(const std::vector<Mark>& marks) {
  OccurrenceMarks out;
  for (const Mark& mark : marks) out.set(mark);
  return out;
}

}  // namespace

// An occurrence is its slot, date and time together: a mark answers for
// that one only, and a second mark of it replaces the first.
TEST(OccurrenceMarks, FindsSetsReplacesAndClearsOneOccurrence) {
  OccurrenceMarks marks = marksOf({skipped(3, 20270105, 930), early(3, 20270105, 1400)});
  ASSERT_NE(marks.find(3, 20270105, 930), nullptr);
  EXPECT_EQ(marks.find(3, 20270105, 930)->kind, OccurrenceMarks::Skipped);
  EXPECT_EQ(marks.find(3, 20270105, 1400)->kind, OccurrenceMarks::SentEarly);
  for (const Mark& other : {skipped(4, 20270105, 930), skipped(3, 20270106, 930),
                            skipped(3, 20270105, 931), skipped(2, 20270105, 930)})
    EXPECT_EQ(marks.find(other.slot, other.date, other.time), nullptr)
        << other.slot << " " << other.date << " " << other.time;

  marks.set(early(3, 20270105, 930));
  EXPECT_EQ(marks.all().size(), 2u);
  EXPECT_EQ(marks.find(3, 20270105, 930)->kind, OccurrenceMarks::SentEarly);

  EXPECT_TRUE(marks.clear(3, 20270105, 930));
  EXPECT_FALSE(marks.clear(3, 20270105, 930));
  EXPECT_EQ(marks.find(3, 20270105, 930), nullptr);
  EXPECT_TRUE(marks == marksOf({early(3, 20270105, 1400)}));
}

// The same marks in any order are the same marks, kept in slot, date and
// time order (what the save file gets).
TEST(OccurrenceMarks, OrderOfSettingDoesNotMatter) {
  const std::vector<Mark> sorted = {skipped(0, 20270301, 2359), early(1, 20261231, 800),
                                    skipped(1, 20270101, 0), skipped(1, 20270101, 930),
                                    early(19, 20270101, 930)};
  const std::vector<Mark> shuffled = {sorted[4], sorted[2], sorted[0], sorted[3], sorted[1]};
  const OccurrenceMarks a = marksOf(sorted);
  const OccurrenceMarks b = marksOf(shuffled);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(b.all(), sorted);
  for (const Mark& mark : sorted) {
    ASSERT_NE(b.find(mark.slot, mark.date, mark.time), nullptr);
    EXPECT_EQ(*b.find(mark.slot, mark.date, mark.time), mark);
  }
}

// What names no occurrence the save file could carry is not kept.
TEST(OccurrenceMarks, KeepsNoMarkOfNoSlotTimeOrKind) {
  const Mark cases[] = {
      skipped(-1, 20270105, 930), skipped(20, 20270105, 930),
      skipped(0, 20270105, 2400), skipped(0, 20270105, 960),
      skipped(0, 20270105, -1),   {0, 20270105, 930, static_cast<OccurrenceMarks::Kind>(3)},
  };
  for (const Mark& mark : cases) {
    OccurrenceMarks marks;
    marks.set(mark);
    EXPECT_TRUE(marks.empty()) << mark.slot << " " << mark.time << " " << int(mark.kind);
  }
}

// Yesterday's marks stay, older ones go, across the ends of months and
// years and a leap day.
TEST(OccurrenceMarks, PruneKeepsYesterdayAndLater) {
  const struct {
    int32_t today;
    int32_t yesterday;
    int32_t older;
  } cases[] = {
      {20270315, 20270314, 20270313}, {20270301, 20270228, 20270227},
      {20280301, 20280229, 20280228}, {20270101, 20261231, 20261230},
      {20270501, 20270430, 20270429},
  };
  for (const auto& c : cases) {
    OccurrenceMarks marks =
        marksOf({skipped(0, c.older, 2359), skipped(1, c.yesterday, 0), early(2, c.today, 930),
                 early(3, 20991231, 930), skipped(4, 0, 930)});
    marks.prune(c.today);
    EXPECT_TRUE(marks == marksOf({skipped(1, c.yesterday, 0), early(2, c.today, 930),
                                  early(3, 20991231, 930)}))
        << c.today;
  }
}
