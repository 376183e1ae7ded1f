#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OpenedFile;

// One scheduled mail. Text is Shift_JIS. A string may be absent (stored with
// length 0); absent reads as "" through the text accessors.
class MailSetting {
 public:
  static constexpr uint32_t Enabled = 1u << 0;
  static constexpr uint32_t SendUnsent = 1u << 1;
  // Bits 16..19 told the old in-memory form which strings a record owned;
  // readers clear them.
  static constexpr uint32_t OwnershipBits = 0x000F0000u;

  static constexpr uint32_t FixedSize = 240;
  static constexpr uint32_t SubjectSize = 50;
  static constexpr uint32_t NameSize = 32;
  static constexpr uint32_t BodyLimit = 3072;
  static constexpr uint32_t AddressLimit = 256;  // to, cc and extraText
  // Files attached to each mail; their paths live in the save file's
  // extension section, not in the record.
  static constexpr size_t MaxAttachments = 10;

  enum Operation : int32_t { Or = 0, And = 1, Xor = 2 };
  // What a send time falling on a non-business day does.
  enum HolidayRule : int32_t {
    HolidaySend = 0,      // sends as on any day (files before the rule hold 0)
    HolidaySkip = 1,      // does not send
    HolidayPrevious = 2,  // sends on the business day before
    HolidayNext = 3,      // sends on the business day after
  };
  static constexpr int32_t MaxEveryWeeks = 8;
  // dayMask: the last day of the month (末日), whatever its number.
  static constexpr uint32_t LastDayOfMonth = 1u << 31;

  MailSetting();
  MailSetting(const MailSetting& other);
  MailSetting& operator=(const MailSetting& other) = default;
  ~MailSetting();

  // Settings alive right now; zero at a clean exit.
  static int liveSettingCount();

  std::unique_ptr<MailSetting> clone() const;
  // Compares with `other`, or with a default record when null. Ignores
  // `operation` and the SendUnsent flag.
  bool equals(const MailSetting* other = nullptr) const;

  // Appends the stored form of the record; 0, or -1 at the first failed write.
  int write(OpenedFile& file) const;
  // Reads one stored record; null when it is cut off or a length is too big.
  static std::unique_ptr<MailSetting> read(OpenedFile& file);

  bool isEnabled() const { return (flags & Enabled) != 0; }
  bool sendsUnsent() const { return (flags & SendUnsent) != 0; }

  // The name up to its first NUL (a full field has none).
  std::string nameText() const { return std::string(name, strnlen(name, sizeof name)); }
  const char* bodyText() const { return body ? body->c_str() : ""; }
  const char* toText() const { return to ? to->c_str() : ""; }
  const char* ccText() const { return cc ? cc->c_str() : ""; }
  const char* extraTextText() const { return extraText ? extraText->c_str() : ""; }
  // Bcc is kept in the record's fourth string.
  const char* bccText() const { return extraTextText(); }

  uint32_t flags = 0;
  int32_t operation = Or;
  int32_t startDate = 20000101;  // year*10000 + month*100 + day
  int32_t endDate = 30000101;    // inclusive
  uint32_t timeMask = 1;         // bit j: send time j in use
  int32_t sendTimes[12] = {};    // hour*100 + minute
  uint32_t monthMask = 0;        // bit m-1: month m
  uint32_t weekMask = 0;         // bit d: weekday d, 0 = Sunday
  uint32_t dayMask = 0;          // bit d-1: day d of the month; bit 31: 末日
  // The three below live in bytes that files of earlier versions hold as 0,
  // so 0 is the behaviour those files had. A value out of range read from a
  // file is kept as stored: the scheduler clamps it.
  int32_t holidayRule = HolidaySend;
  int32_t everyWeeks = 0;        // 0 or 1: every week; n: every nth week, n <= MaxEveryWeeks
  int32_t lateLimitMinutes = 0;  // how late a send may still go out; 0: no limit
  char name[NameSize] = {};
  char subject[SubjectSize] = {};
  std::optional<std::string> body{std::string()};
  std::optional<std::string> to{std::string()};
  std::optional<std::string> cc{std::string()};
  std::optional<std::string> extraText{std::string()};
  // UTF-8 paths, read when the mail goes; at most MaxAttachments.
  std::vector<std::string> attachments;
};
