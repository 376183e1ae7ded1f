/*
 * Checks the journal's byte format and its storage in a MemoryFileSystem. Small builders make
 * LocalTime values, run entries and a four-entry sample that the tests then alter. Encoding and
 * then decoding must give an equal journal and the same bytes again, with unknown sections and
 * per-entry settings included. Any damaged, cut or lengthened byte string must be refused without
 * touching the target. Saving leaves no file with the suffix .new behind, and a failed save leaves
 * the previous journal loadable.
 */
#include "delivery/Journal.h"

#include "testing/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

LocalTime at(int y, int mo, int d, int h, int mi) {
  // Value-initialized, so every field not set below stays zero and decoded journals compare
  // exactly.
  LocalTime t{};
  t.year = static_cast<uint16_t>(y);
  t.month = static_cast<uint16_t>(mo);
  t.day = static_cast<uint16_t>(d);
  t.hour = static_cast<uint16_t>(h);
  t.minute = static_cast<uint16_t>(mi);
  return t;
}

JournalEntry entry(int slot, int j, const LocalTime& due, JournalEntry::State state) {
  JournalEntry e;
  e.slot = slot;
  e.timeIndex = j;
  e.due = due;
  e.state = state;
  return e;
}

Journal sample() {
  Journal journal;
  journal.haveExamined = true;
  journal.examined = at(2026, 12, 13, 9, 41);
  // Four different states, two entries sharing one due time, and one entry due the day before.
  journal.run = {entry(0, 0, at(2026, 12, 13, 9, 40), JournalEntry::Ended),
                 entry(19, 11, at(2026, 12, 13, 9, 40), JournalEntry::EndSent),
                 entry(3, 2, at(2026, 12, 13, 9, 41), JournalEntry::InFlight),
                 entry(4, 5, at(2026, 12, 12, 23, 59), JournalEntry::NotStarted)};
  return journal;
}

const char* const JournalPath = "dir\\zendrik.jnl";

TEST(Journal, RoundTripsWhatItHolds) {
  Journal empty;
  Journal noRun = sample();
  noRun.run.clear();
  // In the raw bytes below, as the scan in RunSettingsAreFoundByOccurrence reads them, come a
  // little-endian two-byte tag (9, 0), a three-byte length (4, 0, 0), one more head byte, and then
  // the four payload bytes.
  Journal withUnknownSection = sample();
  // Tag 9, four bytes: a section a later program adds.
  withUnknownSection.otherSections = {9, 0, 4, 0, 0, 0, 1, 2, 3, 4};
  Journal withRetries = withUnknownSection;
  JournalRetry retry;
  retry.slot = 19;
  retry.timeIndex = 11;
  retry.due = at(2026, 12, 13, 9, 40);
  // 300 does not fit in one byte, so the round trip shows the count is kept whole.
  retry.attempts = 300;
  retry.next = at(2026, 12, 14, 9, 1);
  retry.firstFailure = at(2026, 12, 13, 9, 40);
  // Multiples of 7 give neighbouring bytes different values, so a shifted copy would not compare
  // equal.
  for (size_t k = 0; k < retry.setting.size(); ++k) retry.setting[k] = static_cast<uint8_t>(k * 7);
  JournalRetry waiting;  // never attempted, waits behind the other
  waiting.slot = 2;
  waiting.due = at(2026, 12, 13, 9, 41);
  waiting.next = retry.next;
  withRetries.retries = {retry, waiting};
  Journal withSettings = withRetries;
  // Only entries 1 and 3 get settings, so entries with and without one sit side by side in the
  // run.
  withSettings.run[1].haveSetting = true;
  withSettings.run[1].setting.fill(0xA5);
  withSettings.run[3].haveSetting = true;
  withSettings.run[3].setting.fill(0x5A);
  for (const Journal& journal :
       {empty, noRun, sample(), withUnknownSection, withRetries, withSettings}) {
    const std::vector<uint8_t> bytes = journal.encode();
    Journal read;
    ASSERT_TRUE(Journal::decode(bytes.data(), bytes.size(), read));
    // Re-encoding what was read must give the same bytes, so nothing decoded is dropped or
    // reordered on the way back out, unknown sections included.
    EXPECT_EQ(read, journal);
    EXPECT_EQ(read.encode(), bytes);
  }
}

// An older program keeps the settings of the run as a section it does not
// know while its run goes on: each entry takes the setting recorded for its
// own occurrence, and one recorded for none stays without.
TEST(Journal, RunSettingsAreFoundByOccurrence) {
  Journal newer = sample();
  // Each setting is filled with its entry's slot, so its first byte read back tells which entry it
  // came from.
  for (JournalEntry& e : newer.run) {
    e.haveSetting = true;
    e.setting.fill(static_cast<uint8_t>(e.slot));
  }
  const std::vector<uint8_t> bytes = newer.encode();
  // The settings section as an older program carries it along.
  std::vector<uint8_t> carried;
  // The scan assumes 10 bytes before the first section and 32 after the last. Each section is a
  // 6-byte head (tag, three-byte length, one unread byte) followed by its payload.
  for (size_t k = 10; k + 6 <= bytes.size() - 32;) {
    const uint16_t tag = static_cast<uint16_t>(bytes[k] | bytes[k + 1] << 8);
    const size_t length = bytes[k + 2] | bytes[k + 3] << 8 | bytes[k + 4] << 16;
    if (tag == Journal::RunSettingTag)
      carried.assign(bytes.begin() + k, bytes.begin() + k + 6 + length);
    k += 6 + length;
  }
  ASSERT_FALSE(carried.empty());
  Journal older;
  // Slot 4 matches the sample's entry in slot, time index and due time, though its state differs.
  // Slot 5 has no counterpart, and slot 3 keeps its time index but falls due a minute later.
  older.run = {entry(4, 5, at(2026, 12, 12, 23, 59), JournalEntry::InFlight),
               entry(5, 0, at(2026, 12, 13, 9, 42), JournalEntry::NotStarted),
               entry(3, 2, at(2026, 12, 13, 9, 42), JournalEntry::NotStarted)};
  older.otherSections = carried;
  const std::vector<uint8_t> olderBytes = older.encode();
  Journal read;
  ASSERT_TRUE(Journal::decode(olderBytes.data(), olderBytes.size(), read));
  // Only the first entry finds a setting, so the match needs slot, time index and due time
  // together and leaves state out.
  ASSERT_EQ(read.run.size(), 3u);
  EXPECT_TRUE(read.run[0].haveSetting);
  EXPECT_EQ(read.run[0].setting[0], 4);
  EXPECT_FALSE(read.run[1].haveSetting);
  EXPECT_FALSE(read.run[2].haveSetting) << "slot 3 fell due at 09:41, not 09:42";
}

TEST(Journal, AnythingDamagedReadsAsNoJournal) {
  const std::vector<uint8_t> good = sample().encode();
  Journal untouched = sample();
  // Without its last entry, untouched differs from what the good bytes hold, so a partly applied
  // decode would show in the comparison.
  untouched.run.pop_back();
  // Every byte changed, every length cut short or grown: never a journal,
  // and the result left as it was.
  for (size_t k = 0; k < good.size(); ++k) {
    std::vector<uint8_t> bad = good;
    // Flipping the lowest bit of one byte at a time reaches every position, the head and the last
    // 32 bytes included.
    bad[k] ^= 0x01;
    Journal read = untouched;
    EXPECT_FALSE(Journal::decode(bad.data(), bad.size(), read)) << "byte " << k;
    EXPECT_EQ(read, untouched);
  }
  for (size_t size = 0; size < good.size(); ++size) {
    Journal read;
    EXPECT_FALSE(Journal::decode(good.data(), size, read)) << "size " << size;
  }
  std::vector<uint8_t> longer = good;
  // One extra trailing byte is refused too, so decode needs the size to match exactly.
  longer.push_back(0);
  Journal read;
  EXPECT_FALSE(Journal::decode(longer.data(), longer.size(), read));
}

TEST(Journal, PathIsBesideTheSaveFile) {
  // The .dat extension becomes .jnl, and the directory is kept whatever separator it uses, or if
  // there is none.
  EXPECT_EQ(Journal::pathBeside("C:\\Users\\a\\AppData\\zendrik.dat"),
            "C:\\Users\\a\\AppData\\zendrik.jnl");
  EXPECT_EQ(Journal::pathBeside("dir/zendrik.dat"), "dir/zendrik.jnl");
  EXPECT_EQ(Journal::pathBeside("zendrik.dat"), "zendrik.jnl");
}

TEST(Journal, SaveSwapsInWholeOrLeavesThePreviousOne) {
  MemoryFileSystem files;
  Journal first = sample();
  ASSERT_TRUE(first.save(files, JournalPath));
  EXPECT_EQ(files.files.count(std::string(JournalPath) + ".new"), 0u);
  Journal read;
  ASSERT_TRUE(Journal::load(files, JournalPath, read));
  EXPECT_EQ(read, first);

  Journal second = sample();
  second.run.erase(second.run.begin());
  struct Failure {
    const char* what;
    int failWriteAt;
    bool failOpenForWrite;
    bool failReplace;
  } failures[] = {
      {"write", 1, false, false}, {"open", 0, true, false}, {"replace", 0, false, true}};
  for (const Failure& f : failures) {
    // writeCount is reset each round, so failWriteAt counts the writes of this save alone.
    files.writeCount = 0;
    files.failWriteAt = f.failWriteAt;
    files.failOpenForWrite = f.failOpenForWrite;
    files.failReplace = f.failReplace;
    EXPECT_FALSE(second.save(files, JournalPath)) << f.what;
    EXPECT_EQ(files.files.count(std::string(JournalPath) + ".new"), 0u) << f.what;
    // After every failed save, the previous journal still loads unchanged.
    ASSERT_TRUE(Journal::load(files, JournalPath, read)) << f.what;
    EXPECT_EQ(read, first) << f.what;
  }
  // Zero and false switch the injected failures off again.
  files.failWriteAt = 0;
  files.failOpenForWrite = false;
  files.failReplace = false;
  ASSERT_TRUE(second.save(files, JournalPath));
  ASSERT_TRUE(Journal::load(files, JournalPath, read));
  EXPECT_EQ(read, second);

  // With no file at all, load reports failure.
  files.files.clear();
  EXPECT_FALSE(Journal::load(files, JournalPath, read));
}

}  // namespace
