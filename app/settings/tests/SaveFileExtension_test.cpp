/*
 * Checks the save file's extension section: the magic "ZEXT", a two-byte version, a four-byte
 * length of the entries, the entries, and a SHA-256 seal over everything before it, with all
 * numbers little-endian. Each entry is a tag and a scope of two bytes each, a four-byte body
 * length and the body, and the scope is either a setting's index or ProgramWide. The helpers
 * rebuild that layout by hand, and each test compares it with encode() byte for byte and reads it
 * back with decode(), which returns null or a reason string. Known tags hold the days-off bits,
 * the three date lists, attachments, marks and the plan window's size, and any other entry is kept
 * as raw bytes.
 */
#include "settings/SaveFileExtension.h"

#include "platform/Sha256.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Only the low 16 bits are written, low byte first: 0x1234 becomes 34 12.
void put16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// Four bytes, least significant first, written as two little-endian halves: 0x12345678 becomes 78
// 56 34 12.
void put32(Bytes& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// An entry has an eight-byte header of tag, scope and body length before its body, so an empty
// body leaves the header alone.
Bytes entry(uint16_t tag, uint16_t scope, const Bytes& body) {
  Bytes out;
  put16(out, tag);
  put16(out, scope);
  put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Each value takes four bytes, so a body of n words is 4n bytes long.
Bytes words(std::initializer_list<uint32_t> values) {
  Bytes out;
  for (uint32_t v : values) put32(out, v);
  return out;
}

// A section built from the layout by hand, sealed over what precedes the seal.
Bytes section(const Bytes& entries, uint16_t version = 1) {
  // The header is ten bytes: four of magic, two of version and four of entries length, so the
  // entries start at offset 10.
  Bytes out = {'Z', 'E', 'X', 'T'};
  put16(out, version);
  put32(out, static_cast<uint32_t>(entries.size()));
  out.insert(out.end(), entries.begin(), entries.end());
  // The seal digests the header and the entries together, so a change to any of those bytes shows
  // in the checksum.
  const Sha256::Digest seal = Sha256::digest(out.data(), out.size());
  out.insert(out.end(), seal.begin(), seal.end());
  return out;
}

// Joins byte strings, used to chain entries and paths in the expected layouts.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Scope of entries that belong to the program rather than to one setting; settings use their index
// from 0 to 19, and scope 20 is refused.
const uint16_t Wide = SaveFileExtension::ProgramWide;

// Departs from every part of the default calendar: Saturdays worked and year end off give the
// days-off word 0xE, next to an entry for each of the three lists.
BusinessDays everything() {
  BusinessDays days;
  days.saturday = false;
  days.yearEnd = true;
  days.extraHolidays = {20270503, 20271231};
  days.notHolidays = {20300101};
  days.companyHolidays = {{20270810, 20270816}, {20271120, 20271120}};
  return days;
}

// decode returns null on success; any other result fails the test and prints the reason string.
SaveFileExtension decoded(const Bytes& bytes) {
  SaveFileExtension out;
  const char* failure = SaveFileExtension::decode(bytes.data(), bytes.size(), out);
  EXPECT_EQ(failure, nullptr) << failure;
  return out;
}

}  // namespace

// A program that never touches the calendar writes no section at all.
TEST(SaveFileExtension, DefaultCalendarWritesNothing) {
  const BusinessDays days;
  EXPECT_TRUE(days.saturday && days.sunday && days.nationalHolidays);
  EXPECT_FALSE(days.yearEnd);
  EXPECT_TRUE(days.extraHolidays.empty() && days.notHolidays.empty() &&
              days.companyHolidays.empty());
  // With the default calendar and nothing else set, encode returns no bytes at all, not even a
  // header or seal.
  EXPECT_TRUE(SaveFileExtension().encode().empty());
}

// The bytes of each part of the calendar, against the layout written out.
TEST(SaveFileExtension, EncodesEachDepartureFromTheDefaults) {
  using Change = std::function<void(BusinessDays&)>;
  // Each case changes one thing from the defaults and gives the entries expected, and section()
  // wraps them in the header and seal. The days-off word has bit 0 for Saturday, 1 for Sunday, 2
  // for national holidays and 3 for year end, so the defaults are 0x7 and clearing Saturday gives
  // 0x6.
  const struct {
    const char* what;
    Change change;
    Bytes entries;
  } cases[] = {
      {"Saturdays worked", [](BusinessDays& d) { d.saturday = false; },
       entry(1, Wide, words({0x6}))},
      {"Sundays worked", [](BusinessDays& d) { d.sunday = false; }, entry(1, Wide, words({0x5}))},
      {"the law's holidays worked", [](BusinessDays& d) { d.nationalHolidays = false; },
       entry(1, Wide, words({0x3}))},
      {"year end off", [](BusinessDays& d) { d.yearEnd = true; }, entry(1, Wide, words({0xF}))},
      {"extra holidays",
       [](BusinessDays& d) {
         // Extra holidays are written in the order given, not sorted, so 20261231 stays after
         // 20270503.
         d.extraHolidays = {20270503, 20261231};
       },
       entry(2, Wide, words({20270503, 20261231}))},
      {"not holidays", [](BusinessDays& d) { d.notHolidays = {20300211}; },
       entry(3, Wide, words({20300211}))},
      {"company holidays",
       [](BusinessDays& d) {
         // A range is two words, first day then last, so two ranges make four words and a one-day
         // range repeats its date.
         d.companyHolidays = {{20270810, 20270816}, {20271120, 20271120}};
       },
       entry(4, Wide, words({20270810, 20270816, 20271120, 20271120}))},
      {"everything", [](BusinessDays& d) { d = everything(); },
       entry(1, Wide, words({0xE})) + entry(2, Wide, words({20270503, 20271231})) +
           entry(3, Wide, words({20300101})) +
           entry(4, Wide, words({20270810, 20270816, 20271120, 20271120}))},
  };
  for (const auto& c : cases) {
    SaveFileExtension extension;
    c.change(extension.businessDays);
    EXPECT_FALSE(extension.businessDays.isDefault()) << c.what;
    const Bytes bytes = extension.encode();
    EXPECT_EQ(bytes, section(c.entries)) << c.what;
    // Decoding the written bytes must give back an equal extension, so encode and decode agree on
    // every case.
    EXPECT_TRUE(decoded(bytes) == extension) << c.what;
  }
}

// The raw bytes of a string, with no length and no terminator.
Bytes text(const std::string& value) { return Bytes(value.begin(), value.end()); }
// A stored path is a four-byte byte count followed by the bytes without a NUL: "a.pdf" becomes 05
// 00 00 00 and then five bytes.
Bytes path(const std::string& value) {
  return words({static_cast<uint32_t>(value.size())}) + text(value);
}

// Each setting's files under its own index, paths as stored in UTF-8.
TEST(SaveFileExtension, AttachmentsGoUnderTheirSettingsIndex) {
  SaveFileExtension extension;
  // A path made of multi-byte UTF-8 sequences, stored and compared as plain bytes.
  const std::string kanji = "C:\\\xE5\xA0\xB1\xE5\x91\x8A\\\xF0\xA0\xAE\xB7.xlsx";
  extension.attachments[0] = {"C:\\a.pdf"};
  extension.attachments[19] = {kanji, "D:\\{yyyymm}.csv"};
  const Bytes bytes = extension.encode();
  // Tag 5 takes the setting's index as its scope and holds the paths one after another in a single
  // entry; settings without files get no entry, and lower indices come first.
  EXPECT_EQ(bytes, section(entry(5, 0, path("C:\\a.pdf")) +
                           entry(5, 19, path(kanji) + path("D:\\{yyyymm}.csv"))));
  EXPECT_TRUE(decoded(bytes) == extension);

  // With the calendar: the calendar's entries first, the files after.
  extension.businessDays.yearEnd = true;
  const SaveFileExtension back = decoded(extension.encode());
  EXPECT_TRUE(back == extension);
  // The multi-byte path comes back byte for byte even with the calendar entry in front of it.
  EXPECT_EQ(back.attachments[19][0], kanji);
}

TEST(SaveFileExtension, RejectsDamagedAttachmentLists) {
  // A valid path of length 5, the unit the damaged lists are built from.
  const Bytes one = path("a.pdf");
  Bytes eleven;
  // Eleven paths in one entry, which decode refuses for a single setting.
  for (int i = 0; i < 11; ++i) eleven = eleven + one;
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"program-wide", section(entry(5, Wide, one))},
      {"twice for one setting", section(entry(5, 3, one) + entry(5, 3, one))},
      {"no file", section(entry(5, 3, {}))},
      {"an empty path", section(entry(5, 3, words({0})))},
      {"a path past the entry", section(entry(5, 3, words({6}) + text("a.pdf")))},
      {"a cut length", section(entry(5, 3, one + Bytes{1, 0}))},
      {"a NUL in a path", section(entry(5, 3, words({3}) + Bytes{'a', 0, 'b'}))},
      {"eleven files", section(entry(5, 3, eleven))},
  };
  // A length of 6 before five bytes runs past the entry, and two bytes after a whole path are too
  // few for another length word; every case must give "bad entry".
  for (const auto& c : cases) {
    SaveFileExtension out;
    const char* reason = SaveFileExtension::decode(c.bytes.data(), c.bytes.size(), out);
    EXPECT_STREQ(reason, "bad entry") << c.what;
  }
}

// A mark is three words: a date as yyyymmdd, a time as hhmm, and a kind, where Skipped is written
// as 1 and SentEarly as 2.
Bytes mark(uint32_t date, uint32_t time, uint32_t kind) { return words({date, time, kind}); }

// Each setting's marks under its own index, in date and time order however
// they were read, after the files.
TEST(SaveFileExtension, MarksGoUnderTheirSettingsIndex) {
  SaveFileExtension extension;
  extension.attachments[2] = {"C:\\a.pdf"};
  // set takes the setting's index, the date, the time and the kind.
  extension.marks.set({19, 20270105, 930, OccurrenceMarks::SentEarly});
  extension.marks.set({2, 20270106, 0, OccurrenceMarks::Skipped});
  extension.marks.set({2, 20270105, 2359, OccurrenceMarks::Skipped});
  const Bytes bytes = extension.encode();
  // Marks come after the files. Within setting 2, the 23:59 mark of 20270105 comes before the
  // midnight mark of 20270106 although it was set later, and setting 2 comes before setting 19.
  EXPECT_EQ(bytes, section(entry(5, 2, path("C:\\a.pdf")) +
                           entry(6, 2, mark(20270105, 2359, 1) + mark(20270106, 0, 1)) +
                           entry(6, 19, mark(20270105, 930, 2))));
  EXPECT_TRUE(decoded(bytes) == extension);

  // Marks alone make a section; read out of order, they come back sorted.
  const Bytes unordered = section(entry(6, 19, mark(20270105, 930, 2)) +
                                  entry(6, 2, mark(20270106, 0, 1) + mark(20270105, 2359, 1)));
  SaveFileExtension read = decoded(unordered);
  // The read section had no files, so the expected extension must lose them to compare equal.
  extension.attachments[2].clear();
  EXPECT_TRUE(read == extension);
  // Encoding the read extension writes the sorted order, not the order it was read in.
  EXPECT_EQ(read.encode(), section(entry(6, 2, mark(20270105, 2359, 1) + mark(20270106, 0, 1)) +
                                   entry(6, 19, mark(20270105, 930, 2))));
}

TEST(SaveFileExtension, RejectsDamagedMarks) {
  // One valid mark: 09:30, kind 1.
  const Bytes one = mark(20270105, 930, 1);
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"program-wide", section(entry(6, Wide, one))},
      {"twice for one setting", section(entry(6, 3, one) + entry(6, 3, mark(20270106, 930, 1)))},
      {"no mark", section(entry(6, 3, {}))},
      {"a mark cut short", section(entry(6, 3, Bytes(one.begin(), one.end() - 1)))},
      {"a byte more", section(entry(6, 3, one + Bytes{0}))},
      {"kind 0", section(entry(6, 3, mark(20270105, 930, 0)))},
      {"kind 3", section(entry(6, 3, mark(20270105, 930, 3)))},
      {"kind in the high bytes", section(entry(6, 3, mark(20270105, 930, 0x101)))},
      {"time 24:00", section(entry(6, 3, mark(20270105, 2400, 1)))},
      {"time 09:60", section(entry(6, 3, mark(20270105, 960, 1)))},
      {"a negative time", section(entry(6, 3, mark(20270105, 0xFFFFFFFF, 1)))},
      {"one occurrence twice", section(entry(6, 3, one + mark(20270105, 930, 2)))},
  };
  // Every case must give "bad entry". Times are checked as hhmm, so 2400, 960 and 0xFFFFFFFF fail.
  // Kinds other than 1 and 2 fail. The same date and time twice in one setting fails even with
  // different kinds.
  for (const auto& c : cases) {
    SaveFileExtension out;
    const char* reason = SaveFileExtension::decode(c.bytes.data(), c.bytes.size(), out);
    EXPECT_STREQ(reason, "bad entry") << c.what;
    // No mark read before the damaged one may stay in the output.
    EXPECT_TRUE(out.marks.empty()) << c.what;
  }
}

// The plan window's size alone makes a section, after the marks; its
// values come back as stored.
TEST(SaveFileExtension, PlanWindowSizeIsOneProgramWideEntry) {
  SaveFileExtension extension;
  // The width comes first and then the height, each one word.
  extension.planWindow = {880, 540};
  extension.marks.set({3, 20270105, 930, OccurrenceMarks::Skipped});
  Bytes bytes = extension.encode();
  EXPECT_EQ(bytes,
            section(entry(6, 3, mark(20270105, 930, 1)) + entry(7, Wide, words({880, 540}))));
  EXPECT_TRUE(decoded(bytes) == extension);

  extension.marks = OccurrenceMarks();
  // Sizes are not range-checked: -1 is written as 0xFFFFFFFF and read back as -1.
  extension.planWindow = {-1, 0x7FFFFFFF};
  bytes = extension.encode();
  EXPECT_EQ(bytes, section(entry(7, Wide, words({0xFFFFFFFF, 0x7FFFFFFF}))));
  EXPECT_TRUE(decoded(bytes) == extension);

  const Bytes size = words({880, 540});
  const struct {
    const char* what;
    Bytes bytes;
  } damaged[] = {
      {"a setting's", section(entry(7, 4, size))},
      {"twice", section(entry(7, Wide, size) + entry(7, Wide, size))},
      {"width only", section(entry(7, Wide, words({880})))},
      {"a byte more", section(entry(7, Wide, size + Bytes{0}))},
  };
  // An entry under a setting's scope, a repeat, or a body of other than eight bytes is refused.
  for (const auto& c : damaged) {
    SaveFileExtension out;
    EXPECT_STREQ(SaveFileExtension::decode(c.bytes.data(), c.bytes.size(), out), "bad entry")
        << c.what;
    // After each refusal the plan window still holds the default WindowSize.
    EXPECT_TRUE(out.planWindow == SaveFileExtension::WindowSize()) << c.what;
  }
}

// Dates that name no day and ranges the wrong way round stay as entered.
TEST(SaveFileExtension, OddDatesAndLongListsComeBackAsStored) {
  SaveFileExtension extension;
  // 0, -1, a 30 February and 99999999 are kept with no check that they name a day.
  extension.businessDays.extraHolidays = {0, -1, 20270230, 99999999};
  // A range that ends before it starts, and a range of zeros, also come back unchanged.
  extension.businessDays.companyHolidays = {{20271231, 20270101}, {0, 0}};
  extension.marks.set({0, 20270230, 930, OccurrenceMarks::Skipped});
  extension.marks.set({0, -1, 930, OccurrenceMarks::Skipped});
  // Five thousand not-holidays make a 20000-byte body, which is read back in full.
  for (int32_t d = 0; d < 5000; ++d) extension.businessDays.notHolidays.push_back(20000101 + d);
  const SaveFileExtension back = decoded(extension.encode());
  EXPECT_TRUE(back == extension);
  // The ends of the reversed range are not swapped.
  EXPECT_EQ(back.businessDays.companyHolidays[0].first, 20271231);
}

// A tag of a later program, program-wide or a setting's, goes back out
// byte for byte beside the calendar, whatever this program changed.
TEST(SaveFileExtension, KeepsEntriesOfUnknownTags) {
  // Unknown tags 9, 0 and 0x8001, under scopes 19, ProgramWide and 0, with bodies of three, zero
  // and one byte.
  const Bytes later = entry(9, 19, {1, 2, 3}) + entry(0, Wide, {}) + entry(0x8001, 0, {7});
  const Bytes bytes = section(entry(2, Wide, words({20270503})) + later);
  SaveFileExtension read = decoded(bytes);
  // otherEntries holds the unknown entries whole, headers included, in the order they were read.
  EXPECT_EQ(read.otherEntries, later);
  EXPECT_EQ(read.businessDays.extraHolidays, std::vector<int32_t>{20270503});
  // Known entries are written first and the kept ones after them, so re-encoding gives back the
  // section that was read.
  EXPECT_EQ(read.encode(), bytes);

  read.businessDays = BusinessDays();
  // With the default calendar, the kept entries alone still make a section.
  EXPECT_EQ(read.encode(), section(later));
  read.businessDays.sunday = false;
  // A changed calendar is written in front of the kept entries.
  EXPECT_EQ(read.encode(), section(entry(1, Wide, words({0x5})) + later));
}

// Unknown bits of the days-off word are dropped; the four known ones read.
TEST(SaveFileExtension, DaysOffWordReadsItsFourBits) {
  // 0xFFFFFFF0 sets every bit except the four known ones, so it reads like 0: all flags are clear
  // and nothing lands in otherEntries.
  for (uint32_t bits : {0x0u, 0xFu, 0x9u, 0xFFFFFFF0u}) {
    const SaveFileExtension read = decoded(section(entry(1, Wide, words({bits}))));
    const BusinessDays& d = read.businessDays;
    EXPECT_EQ(d.saturday, (bits & 1) != 0) << bits;
    EXPECT_EQ(d.sunday, (bits & 2) != 0) << bits;
    EXPECT_EQ(d.nationalHolidays, (bits & 4) != 0) << bits;
    EXPECT_EQ(d.yearEnd, (bits & 8) != 0) << bits;
    EXPECT_TRUE(read.otherEntries.empty());
  }
}

TEST(SaveFileExtension, RejectsWhatIsNoSectionOfThisReader) {
  SaveFileExtension full;
  full.businessDays = everything();
  full.otherEntries = entry(9, 3, {1, 2, 3});
  const Bytes good = full.encode();
  // A copy of the good section with one byte replaced.
  auto changed = [&good](size_t at, uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  Bytes longer = good;
  longer.push_back(0);
  Bytes lengthWord = good;
  // Bytes 6 to 9 hold the entries length, with byte 6 as its low byte, so this adds one to the
  // length.
  lengthWord[6] = static_cast<uint8_t>(lengthWord[6] + 1);
  // The body alone is MaxSize bytes, so the sealed section is over the size limit.
  Bytes huge = section(entry(9, Wide, Bytes(SaveFileExtension::MaxSize, 0)));

  // Sections built with section() carry a valid seal, so their reasons come from the version, the
  // lengths or the entries, while a byte flipped after sealing gives "bad checksum". A scope past
  // 19 gives "bad scope", but a calendar tag under a setting's index gives "bad entry".
  const struct {
    const char* what;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "bad magic"},
      {"magic", changed(1, 'X'), "bad magic"},
      {"records' bytes", Bytes(300, 0xFF), "bad magic"},
      {"header only", Bytes(good.begin(), good.begin() + 10), "bad length"},
      {"version 2", section(entry(1, Wide, words({0})), 2), "other version"},
      {"version 0", section({}, 0), "other version"},
      {"a byte more", longer, "bad length"},
      {"a byte less", Bytes(good.begin(), good.end() - 1), "bad length"},
      {"length word", lengthWord, "bad length"},
      {"over the size limit", huge, "bad length"},
      {"entry byte", changed(20, good[20] ^ 0x01), "bad checksum"},
      {"seal byte", changed(good.size() - 1, good.back() ^ 0x80), "bad checksum"},
      {"entry header cut", section(entry(9, Wide, {}) + Bytes{1, 0, 0xFF}), "bad length"},
      {"entry longer than the section", section(Bytes{9, 0, 0xFF, 0xFF, 5, 0, 0, 0, 1, 2, 3, 4}),
       "bad length"},
      {"entry length 4 GiB", section(Bytes{9, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       "bad length"},
      {"scope 20", section(entry(9, 20, {})), "bad scope"},
      {"calendar in a setting's scope", section(entry(2, 0, words({20270503}))), "bad entry"},
      {"days off twice", section(entry(1, Wide, words({0})) + entry(1, Wide, words({0}))),
       "bad entry"},
      {"days off of 3 bytes", section(entry(1, Wide, {0, 0, 0})), "bad entry"},
      {"days off of 8 bytes", section(entry(1, Wide, words({0, 0}))), "bad entry"},
      {"extra holidays of 5 bytes", section(entry(2, Wide, Bytes(5, 0))), "bad entry"},
      {"not holidays of 3 bytes", section(entry(3, Wide, Bytes(3, 0))), "bad entry"},
      {"a half range", section(entry(4, Wide, words({20270810}))), "bad entry"},
  };
  for (const auto& c : cases) {
    SaveFileExtension out;
    // The output starts away from a fresh extension, so any partial write would show against the
    // copy in before.
    out.businessDays.yearEnd = true;
    out.otherEntries = {42};
    const SaveFileExtension before = out;
    const char* reason = SaveFileExtension::decode(c.bytes.data(), c.bytes.size(), out);
    ASSERT_NE(reason, nullptr) << c.what;
    EXPECT_STREQ(reason, c.reason) << c.what;
    // A failed decode must leave the output exactly as it was.
    EXPECT_TRUE(out == before) << c.what;
  }
  // The undamaged section, unknown entry included, reads back equal to the extension that wrote
  // it.
  EXPECT_TRUE(decoded(good) == full);
}
