/*
 * Tests MailSetting: its defaults, the count of live objects, clone and equals, and the stored
 * record that write produces and read takes back. Records pass through a MemoryFileSystem. The
 * stored form is a 240-byte fixed part, a 50-byte subject, and then four length-prefixed strings
 * for body, to, cc and extraText. The tests change these bytes at known offsets to show what read
 * accepts, clears, cuts or rejects.
 */
#include "settings/MailSetting.h"

#include "platform/OpenedFile.h"
#include "testing/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Stored form of a record, as the file holds it (every byte inverted).
std::vector<uint8_t> stored(const MailSetting& setting) {
  // A failed write marks the test as failed but still returns whatever bytes were written.
  MemoryFileSystem files;
  auto out = files.openForWrite("r");
  EXPECT_EQ(setting.write(*out), 0);
  return files.files["r"];
}

// Returns null when read rejects the bytes.
std::unique_ptr<MailSetting> readBack(const std::vector<uint8_t>& bytes) {
  MemoryFileSystem files;
  files.files["r"] = bytes;
  auto in = files.openForRead("r");
  return MailSetting::read(*in);
}

// Stored bytes of a length word.
void putStoredLength(std::vector<uint8_t>& bytes, size_t at, uint32_t length) {
  // The word is stored low byte first with every byte inverted, so a length of 1 is stored as FE
  // FF FF FF.
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(~(length >> (8 * k)));
}

// The send times are 0, 101, 202 and so on up to 1111. cc is left absent and extraText present but
// empty, so the round trips can show that both states are kept.
MailSetting filled() {
  MailSetting s;
  s.flags = MailSetting::Enabled | MailSetting::SendUnsent;
  s.operation = MailSetting::Xor;
  s.startDate = 20050601;
  s.endDate = 20051231;
  s.timeMask = 0x801;
  for (int j = 0; j < 12; ++j) s.sendTimes[j] = 100 * j + j;
  s.monthMask = 0xFFF;
  s.weekMask = 0x41;
  s.dayMask = 0x80000001u;
  std::strcpy(s.name, "会議");
  std::strcpy(s.subject, "定例");
  s.body = "line1\r\nline2";
  s.to = "a@example.com";
  s.cc.reset();
  s.extraText = "";
  return s;
}

}  // namespace

TEST(MailSetting, DefaultsAndLiveCount) {
  // Each live MailSetting counts once, a clone counts too, and leaving the scope takes both away
  // again.
  const int before = MailSetting::liveSettingCount();
  {
    MailSetting s;
    EXPECT_EQ(MailSetting::liveSettingCount(), before + 1);
    EXPECT_EQ(s.flags, 0u);
    EXPECT_EQ(s.operation, 0);
    EXPECT_EQ(s.startDate, 20000101);
    EXPECT_EQ(s.endDate, 30000101);
    EXPECT_EQ(s.timeMask, 1u);
    EXPECT_STREQ(s.name, "");
    EXPECT_STREQ(s.subject, "");
    EXPECT_TRUE(s.body && s.to && s.cc && s.extraText);  // present and empty
    auto copy = s.clone();
    EXPECT_EQ(MailSetting::liveSettingCount(), before + 2);
  }
  EXPECT_EQ(MailSetting::liveSettingCount(), before);
}

TEST(MailSetting, CloneCopiesEverythingAndKeepsAbsentAbsent) {
  MailSetting s = filled();
  s.attachments = {"C:\\a.pdf", "C:\\b.pdf"};
  // The clone is a separate copy: changing its destination leaves the original's unchanged.
  auto copy = s.clone();
  EXPECT_TRUE(copy->equals(&s));
  EXPECT_EQ(copy->operation, s.operation);
  EXPECT_EQ(copy->flags, s.flags);
  EXPECT_FALSE(copy->cc.has_value());
  ASSERT_TRUE(copy->extraText.has_value());
  EXPECT_EQ(copy->attachments, s.attachments);
  copy->to = "b@example.com";
  EXPECT_STREQ(s.toText(), "a@example.com");
}

TEST(MailSetting, EqualsIgnoresOperatorAndSendUnsentOnly) {
  using Change = std::function<void(MailSetting&)>;
  const struct {
    const char* what;
    Change change;
    bool stillEqual;
  } cases[] = {
      {"operation", [](MailSetting& s) { s.operation = MailSetting::And; }, true},
      {"SendUnsent", [](MailSetting& s) { s.flags ^= MailSetting::SendUnsent; }, true},
      {"absent vs empty cc", [](MailSetting& s) { s.cc = ""; }, true},
      {"Enabled", [](MailSetting& s) { s.flags ^= MailSetting::Enabled; }, false},
      {"name", [](MailSetting& s) { s.name[0] = 'x'; }, false},
      {"startDate", [](MailSetting& s) { s.startDate++; }, false},
      {"endDate", [](MailSetting& s) { s.endDate--; }, false},
      {"last send time", [](MailSetting& s) { s.sendTimes[11] = 2359; }, false},
      {"timeMask", [](MailSetting& s) { s.timeMask = 3; }, false},
      {"monthMask", [](MailSetting& s) { s.monthMask = 1; }, false},
      {"weekMask", [](MailSetting& s) { s.weekMask = 2; }, false},
      {"dayMask", [](MailSetting& s) { s.dayMask = 4; }, false},
      {"holidayRule", [](MailSetting& s) { s.holidayRule = MailSetting::HolidayNext; }, false},
      {"everyWeeks", [](MailSetting& s) { s.everyWeeks = 2; }, false},
      {"lateLimitMinutes", [](MailSetting& s) { s.lateLimitMinutes = 30; }, false},
      {"to", [](MailSetting& s) { s.to = "x"; }, false},
      {"cc", [](MailSetting& s) { s.cc = "x"; }, false},
      {"extraText",
       [](MailSetting& s) {
         s.extraText.reset();
         s.extraText = "x";
       },
       false},
      {"body", [](MailSetting& s) { s.body = "x"; }, false},
      {"subject", [](MailSetting& s) { s.subject[0] = 'x'; }, false},
      {"an attachment", [](MailSetting& s) { s.attachments.push_back("C:\\b.pdf"); }, false},
      {"attachments' order",
       [](MailSetting& s) {
         s.attachments = {"C:\\b.pdf", "C:\\a.pdf"};
       },
       false},
  };
  // Every case edits its own freshly filled copy and compares it with this one. Only the
  // operation, SendUnsent, and absent versus empty cc are ignored. Attachments are compared in
  // order.
  const MailSetting base = filled();
  for (const auto& c : cases) {
    MailSetting changed = filled();
    c.change(changed);
    EXPECT_EQ(changed.equals(&base), c.stillEqual) << c.what;
  }
}

TEST(MailSetting, EqualsWithoutArgumentComparesWithDefaults) {
  MailSetting s;
  // With no argument, equals compares with a default setting. A changed operation and an absent
  // body still count as equal, but a changed end date does not.
  EXPECT_TRUE(s.equals());
  s.operation = MailSetting::Xor;
  s.body.reset();
  EXPECT_TRUE(s.equals());
  s.endDate = 20991231;
  EXPECT_FALSE(s.equals());
}

TEST(MailSetting, WriteThenReadRoundTrips) {
  const MailSetting s = filled();
  // Each length word counts the terminating zero: the 12-character body stores 13 and the
  // 13-character destination stores 14, so the record is 334 bytes.
  const std::vector<uint8_t> bytes = stored(s);
  // 240 fixed + 50 subject + body(4+13) + to(4+14) + cc absent(4) + extraText(4+1)
  EXPECT_EQ(bytes.size(), 240u + 50 + 17 + 18 + 4 + 5);
  auto back = readBack(bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->equals(&s));
  EXPECT_EQ(back->operation, MailSetting::Xor);
  EXPECT_EQ(back->flags, s.flags);
  EXPECT_FALSE(back->cc.has_value());
  ASSERT_TRUE(back->extraText.has_value());
  EXPECT_EQ(*back->extraText, "");
}

// The holiday rule, the week interval and the late limit sit at 112, 116
// and 120 of the fixed part, inverted like the rest; whatever a file holds
// there comes back as stored, out of range or not.
TEST(MailSetting, BusinessDayFieldsAtTheirOffsetsRoundTrip) {
  const struct {
    int32_t holidayRule, everyWeeks, lateLimitMinutes;
  } cases[] = {
      {MailSetting::HolidaySkip, 1, 0},
      {MailSetting::HolidayPrevious, 2, 90},
      {MailSetting::HolidayNext, MailSetting::MaxEveryWeeks, 24 * 60},
      {4, 9, -1},
      {-1, -3, 0x7FFFFFFF},
  };
  for (const auto& c : cases) {
    MailSetting s = filled();
    s.holidayRule = c.holidayRule;
    s.everyWeeks = c.everyWeeks;
    s.lateLimitMinutes = c.lateLimitMinutes;
    const std::vector<uint8_t> bytes = stored(s);
    const int32_t values[] = {c.holidayRule, c.everyWeeks, c.lateLimitMinutes};
    for (int field = 0; field < 3; ++field) {
      const uint32_t value = static_cast<uint32_t>(values[field]);
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(bytes[112 + 4 * field + k], static_cast<uint8_t>(~(value >> (8 * k))))
            << c.holidayRule << " field " << field;
      }
    }
    // Bytes 124 to 239 stay zero before inversion, so only these three words use the space after
    // 112.
    for (size_t i = 124; i < 240; ++i) ASSERT_EQ(bytes[i], 0xFF) << i;
    auto back = readBack(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->holidayRule, c.holidayRule);
    EXPECT_EQ(back->everyWeeks, c.everyWeeks);
    EXPECT_EQ(back->lateLimitMinutes, c.lateLimitMinutes);
    EXPECT_TRUE(back->equals(&s));
    // clone carries the three fields across as well.
    EXPECT_TRUE(s.clone()->equals(&s));
    EXPECT_EQ(s.clone()->lateLimitMinutes, c.lateLimitMinutes);
  }
}

// Every record written so far holds zeros from 112 on: it reads as sending
// on any day, every week, without a limit, and goes back out unchanged.
TEST(MailSetting, RecordOfAnEarlierVersionReadsAsBeforeAndWritesTheSame) {
  for (const MailSetting& s : {MailSetting(), filled()}) {
    const std::vector<uint8_t> old = stored(s);
    for (size_t i = 112; i < 240; ++i) ASSERT_EQ(old[i], 0xFF) << i;
    auto back = readBack(old);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->holidayRule, MailSetting::HolidaySend);
    EXPECT_EQ(back->everyWeeks, 0);
    EXPECT_EQ(back->lateLimitMinutes, 0);
    // Byte-for-byte equality shows that write stores these defaults as zeros again.
    EXPECT_EQ(stored(*back), old);
  }
}

TEST(MailSetting, ReaderClearsOwnershipBitsAndTerminatesFields) {
  MailSetting s;
  std::vector<uint8_t> bytes = stored(s);
  // Flags with bits 16..19 set; name and subject filled to the brim.
  const uint32_t flags = 0x000F0001;
  for (int k = 0; k < 4; ++k) bytes[k] = static_cast<uint8_t>(~(flags >> (8 * k)));
  // The 32-byte name at 80 and the 50-byte subject at 240 are filled with no zero at all. read
  // puts the terminator in their last byte, which leaves 31 and 49 characters.
  for (int i = 80; i < 112; ++i) bytes[i] = static_cast<uint8_t>(~'n');
  for (int i = 240; i < 290; ++i) bytes[i] = static_cast<uint8_t>(~'s');
  auto back = readBack(bytes);
  ASSERT_TRUE(back);
  // Only bit 0 survives, because read clears bits 16 to 19.
  EXPECT_EQ(back->flags, 1u);
  EXPECT_EQ(std::string(back->name), std::string(31, 'n'));
  EXPECT_EQ(std::string(back->subject), std::string(49, 's'));
}

TEST(MailSetting, StringLengthsZeroAndOne) {
  MailSetting s;
  std::vector<uint8_t> bytes = stored(s);  // four strings of length 1
  ASSERT_EQ(bytes.size(), 290u + 4 * 5);
  // body: absent (length 0, no bytes follow); the rest stay length 1.
  bytes.erase(bytes.begin() + 294);
  // Length 0 means absent and has no bytes after it, so the body's single zero byte is removed
  // first. The destination's length word then starts at 294.
  putStoredLength(bytes, 290, 0);
  auto back = readBack(bytes);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->body.has_value());
  // An absent body still reads as an empty text through bodyText.
  EXPECT_STREQ(back->bodyText(), "");
  ASSERT_TRUE(back->to.has_value());
  EXPECT_EQ(*back->to, "");
}

TEST(MailSetting, LengthWordLimits) {
  // Position of each length word in a default record, with its limit.
  const struct {
    // A pointer to member lets one loop check each string. The body starts at 290 and each default
    // string takes 5 bytes, which puts to at 295, cc at 300 and extraText at 305.
    std::optional<std::string> MailSetting::*field;
    size_t at;
    uint32_t limit;
  } fields[] = {{&MailSetting::body, 290, 3072},
                {&MailSetting::to, 295, 256},
                {&MailSetting::cc, 300, 256},
                {&MailSetting::extraText, 305, 256}};
  for (const auto& f : fields) {
    // A length equal to the limit is accepted and gives one character fewer; for example, 3072 for
    // the body gives 3071. The limit plus one, and the largest word, are rejected.
    for (uint32_t length : {f.limit, f.limit + 1, 0xFFFFFFFFu}) {
      std::vector<uint8_t> bytes = stored(MailSetting());
      putStoredLength(bytes, f.at, length);
      // Supply the promised bytes (inverted 'a's), so only the limit can reject.
      std::vector<uint8_t> text(std::min<uint32_t>(length, 4000), static_cast<uint8_t>(~'a'));
      // Replaces the single zero byte of the default empty string with the new text.
      bytes.erase(bytes.begin() + f.at + 4);
      bytes.insert(bytes.begin() + f.at + 4, text.begin(), text.end());
      auto back = readBack(bytes);
      if (length <= f.limit) {
        ASSERT_TRUE(back) << f.at << " " << length;
        EXPECT_EQ(((*back).*f.field)->size(), length - 1);
      } else {
        EXPECT_FALSE(back) << f.at << " " << length;
      }
    }
  }
}

TEST(MailSetting, RecordCutAnywhereIsRejected) {
  MailSetting s = filled();
  const std::vector<uint8_t> bytes = stored(s);
  // Every shorter prefix, including no bytes at all, is rejected, so read never returns a partial
  // record.
  for (size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(readBack(std::vector<uint8_t>(bytes.begin(), bytes.begin() + size))) << size;
  }
}

TEST(MailSetting, WriteStopsAtFirstFailedPiece) {
  // Six pieces: fixed part, subject, then the four strings.
  for (int failing = 1; failing <= 6; ++failing) {
    MemoryFileSystem files;
    auto out = files.openForWrite("r");
    // The failing-th write fails. writeCount shows that write stopped right there and returned -1.
    files.failWriteAt = failing;
    EXPECT_EQ(filled().write(*out), -1) << failing;
    EXPECT_EQ(files.writeCount, failing);
  }
}

TEST(MailSetting, OverlongTextIsCutSoTheRecordStillLoads) {
  MailSetting s;
  // read rejects lengths above 3072 and 256, so write must cut these texts to 3071 and 255
  // characters for the record to load.
  s.body = std::string(5000, 'b');
  s.to = std::string(300, 't');
  auto back = readBack(stored(s));
  ASSERT_TRUE(back);
  EXPECT_EQ(std::strlen(back->bodyText()), 3071u);
  EXPECT_EQ(std::strlen(back->toText()), 255u);
}
